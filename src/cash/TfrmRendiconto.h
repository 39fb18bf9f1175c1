#pragma once

#include <QWidget>
#include <functional>

class DataGrid;
class MoneyEdit;
class QLabel;
class QTabWidget;
class QToolButton;
class QAction;
class RowRecord;
class StoringRecordBuffer;
class TDm;
class TdlgDiscarico;
class TdlgAllegati;
class TdlgFattura;
class TfrmRendiconto;

// The commands of the statement window that other modules carry out: the voucher editor, the
// annulment, the payment state and the printouts. A command without its handler stays disabled.
struct StatementHooks
{
    using Handler = std::function<void(TfrmRendiconto &window)>;
    Handler newVoucher;
    Handler openVoucher;
    Handler annulVoucher;
    Handler paymentState;
    Handler printVoucher;
    Handler printPayment;
    Handler printStatement;
    Handler printStatementByChapter; // grouped by chapter and commitment
    // "Verifica": the check of the statement before certification.
    Handler regularityCheck;
    // Runs before a registration is asked for: false stops it with nothing stored (the check
    // found something and the user chose not to go on).
    std::function<bool(TfrmRendiconto &window)> beforeRegistration;
};

// Stores the paid total of the cash situation in the current statement, registered or not: the
// statement's "Pagato" follows every change of a payment (Ledger::updateStatementPaid).
// An engine error is thrown to the caller, with the statement left as it was.
void AggiornaPagatoRendiconto(TDm &dm);

// "RENDICONTO": one statement in the main window's work area, with its vouchers, its cash
// register, its totals and, once registered, its reimbursements.
class TfrmRendiconto : public QWidget
{
    Q_OBJECT
public:
    TfrmRendiconto(TDm &dm, TdlgDiscarico &discarico, TdlgFattura &fattura, StatementHooks hooks,
                   QWidget *parent = nullptr);
    ~TfrmRendiconto() override;

    // Computes the cash situation of the statement and shows its figures.
    void RecalcAll();
    void PageControl1Change(int page);

    // Registers the statement after the user's confirmation and the discharge act; true when
    // it was stored.
    bool Registra1Click();
    void btninsertClick();
    // "Allegati": the documents of the selected voucher, read-only once it is paid or its
    // statement registered.
    void btnallegatiClick();
    void btnhelpClick();
    // "Esporta per la ragioneria": the statement by chapter and commitment, to a workbook or a
    // CSV file.
    void btnRagioneriaClick();

    // The enabling rules of an open or a registered statement.
    void applyStatementState();
    // Shows the current statement again, after a voucher has moved the window to a new one.
    void showCurrentStatement();

    QTabWidget *pages() const { return PageControl1; }
    DataGrid *voucherGrid() const { return grdBuoni; }
    DataGrid *cashGrid() const { return grdSitEco; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *createVoucherPage();
    QWidget *createCashPage();
    QWidget *createTotalsPage();
    QWidget *createReimbursementPage();
    // Enables a command by the statement's rule, but only once its handler exists.
    void setCommandEnabled(QToolButton *button, bool enabled);
    void runHook(const StatementHooks::Handler &handler);
    void openVoucherIfAllowed();
    void storePendingReimbursement();
    RowRecord storeReimbursement(const RowRecord &edited);
    void reimbursementsChanged();
    void loadReimbursements();
    qint64 statementNumber();
    // What an exported list of the window is named after: the page, the statement, the year.
    QString exportTitle(const char *page);

    TDm &m_dm;
    TdlgDiscarico &m_discarico;
    TdlgFattura &m_fattura;
    TdlgAllegati *m_allegati = nullptr;
    StatementHooks m_hooks;
    StoringRecordBuffer *m_reimbursements = nullptr;
    bool m_storingReimbursement = false;

    QLabel *lblNumero;
    MoneyEdit *edtDisponibilita;
    QTabWidget *PageControl1;
    QWidget *tsBuoni;
    QWidget *tsRegistro;
    QWidget *tsTotali;
    QWidget *tsRimborsi;
    DataGrid *grdBuoni;
    DataGrid *grdSitEco;
    DataGrid *grdRimborsi;
    QToolButton *nuovo_buono;
    QToolButton *apri_buono;
    QToolButton *elimina_buono;
    QToolButton *pagamento;
    QToolButton *stampa;
    QToolButton *btninsert;
    QToolButton *btnallegati;
    QToolButton *btnRagioneria;
    QToolButton *btnverifica;
    QToolButton *btnhelp;
    QLabel *pnlDisponibile;
    QLabel *pnlGiacenza;
    QLabel *pnlEsercizio;
    QLabel *pnlPagatoDopo;
    QLabel *vPagamenti;
    QLabel *vDaPagare;
    QLabel *vImpegni;
    QLabel *vDifferenze;
    QLabel *vGiacenti;
    QLabel *vRendicontate;
};
