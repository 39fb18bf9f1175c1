// The statements in the main window: the register and statement nodes of the index, and the
// "&Rendiconto" commands with the reopening of a statement.
#include "cash/JudicialFiling.h"
#include "cash/RegularityReview.h"
#include "cash/Statements.h"
#include "cash/TFrmBuoni.h"
#include "cash/TFrmVerbaleTrim.h"
#include "cash/TdlgDiscarico.h"
#include "cash/TdlgFattura.h"
#include "cash/Tdlgstorno.h"
#include "cash/TfrmPagamento.h"
#include "cash/TfrmRegistro.h"
#include "cash/TfrmRendiconto.h"
#include "cash/Tfrmgenerale.h"
#include "cash/Tfrmstorico.h"
#include "cash/Vouchers.h"
#include "data/Journal.h"
#include "data/TDm.h"
#include "reports/Documents.h"
#include "reports/FilingPackage.h"
#include "reports/ReportObjects.h"
#include "reports/preview/DocumentSigning.h"
#include "reports/preview/ReportShow.h"
#include "shell/IndexTree.h"
#include "shell/TfrmMain.h"
#include "widgets/CommandGuard.h"

#include <QAction>

EntityData TfrmMain::entityData() const
{
    const Configuration &c = m_state.config;
    return EntityData {c.entityName, c.telephone, c.fax, c.responsible, c.manager};
}

void TfrmMain::wireStatementCommands()
{
    if (!m_dm)
        return;
    m_dlgDiscarico = new TdlgDiscarico(m_dm->ttRendiconto, this);
    m_dlgFattura = new TdlgFattura(m_dm->ttBuoni, this);
    // The voucher editor lives for the whole run, like the other data dialogs.
    auto *frmBuoni = new TFrmBuoni(*m_dm, m_dlgDitte, this);
    auto *frmPagamento = new TfrmPagamento(*m_dm, this);
    auto *dlgStorno = new Tdlgstorno(*m_dm, this);
    const auto review = std::make_shared<RegularityReview>(
        *m_dm, m_reports->variables, m_reports->applicationDir(), [this] { return entityData(); });

    setNodeWindow(IndexTree::Register, [this](QWidget *parent) -> QWidget * {
        auto *window = new TfrmRegistro(*m_dm, *m_dlgDiscarico, {}, parent);
        const auto print = [this, window](auto document) {
            return [this, window, document] {
                CommandGuard::run(window, [&] {
                    document(*m_reports, *m_dm, entityData(),
                             [window](ReportObject &report) { ReportShow::show(report, window); });
                });
            };
        };
        window->setPrint(print(&Documents::PrintRegister));
        window->setPrintByChapter(print(&Documents::PrintRegisterByChapter));
        return window;
    });
    setNodeWindow(
        IndexTree::Statement,
        [this, frmBuoni, frmPagamento, dlgStorno, review](QWidget *parent) -> QWidget * {
            StatementHooks hooks;
            const auto print
                = [this](ReportObject &(*document)(ReportObjects &, TDm &, const EntityData &)) {
                      return [this, document](TfrmRendiconto &window) {
                          CommandGuard::run(&window, [&] {
                              ReportShow::show(document(*m_reports, *m_dm, entityData()), &window);
                          });
                      };
                  };
            hooks.printVoucher = print(&Documents::PrintVoucher);
            hooks.printPayment = print(&Documents::PrintPaymentOrder);
            hooks.printStatement = print(&Documents::PrintStatement);
            hooks.printStatementByChapter = print(&Documents::PrintStatementByChapter);
            hooks.regularityCheck = [review](TfrmRendiconto &window) {
                CommandGuard::run(&window, [&] { review->showStatement(&window); });
            };
            hooks.beforeRegistration
                = [review](TfrmRendiconto &window) { return review->allowsRegistration(&window); };
            hooks.newVoucher = [this, frmBuoni](TfrmRendiconto &window) {
                Vouchers::nuovo_buonoClick(
                    window, *m_dm, *frmBuoni, [this](int number, Bookmark bookmark) {
                        // The statement window already shows the new statement: selecting its node
                        // must not open it a second time.
                        QTreeWidgetItem *node = m_index->addStatementNode(number, bookmark);
                        if (!node)
                            return;
                        m_openNode = node;
                        m_index->setCurrentItem(node);
                    });
            };
            hooks.openVoucher = [this, frmBuoni](TfrmRendiconto &window) {
                Vouchers::apri_buonoClick(window, *m_dm, *frmBuoni);
            };
            hooks.paymentState = [this, frmPagamento](TfrmRendiconto &window) {
                Vouchers::reg_pagamentoClick(window, *m_dm, *frmPagamento);
            };
            hooks.annulVoucher = [this, dlgStorno](TfrmRendiconto &window) {
                Vouchers::elimina_buonoClick(window, *m_dm, *dlgStorno);
            };
            return new TfrmRendiconto(*m_dm, *m_dlgDiscarico, *m_dlgFattura, std::move(hooks),
                                      parent);
        });

    setNodeWindow(IndexTree::General, [this](QWidget *parent) -> QWidget * {
        auto *window = new Tfrmgenerale(*m_dm, {}, parent);
        Tfrmgenerale::Print print = [this, window](const QList<QPair<QString, QString>> &values) {
            CommandGuard::run(window, [&] {
                ReportShow::show(
                    Documents::PrintGeneralStatement(*m_reports, *m_dm, entityData(), values),
                    window);
            });
        };
        window->setPrint(std::move(print));
        return window;
    });

    // Made once for the run: what the user types into the minutes stays until the end.
    auto *verbale = new TFrmVerbaleTrim(
        *m_dm, *m_reports, [this] { return entityData(); }, this);
    wireCommand("mnuVerificaTrimestrale", [verbale] { verbale->exec(); });

    wireCommand("mnuRendicontoGestione", [this] {
        CommandGuard::run(this, [this] {
            ReportObject &report
                = Documents::PrintManagementStatement(*m_reports, *m_dm, entityData());
            SuspendedDisplay years(m_dm->ttEsercizi);
            ReportShow::show(report, this);
        });
    });

    wireCommand("mnuVerificaEsercizio", [this, review] { review->showYear(this); });

    // The head of the ledger journal's hash chain, printed on the judicial account as "Impronta
    // dell'archivio" and written into its XML: a signed account fixes the ledger as it was.
    const JudicialFiling::Fingerprint archiveFingerprint
        = [this] { return Journal::head(m_dm->DataBase); };

    wireCommand("mnuContoGiudizialeStampa", [this, archiveFingerprint] {
        CommandGuard::run(this, [&] {
            ReportObject &report = Documents::PrintJudicialAccount(*m_reports, *m_dm, entityData(),
                                                                   archiveFingerprint());
            SuspendedDisplay years(m_dm->ttEsercizi);
            ReportShow::show(report, this);
        });
    });

    // The key is opened once for every document of the package (a PKCS#12 file, a card or a
    // token; the PIN asked once); null when the user gives up.
    const JudicialFiling::SignerSource signerSource = [](DocumentSigner::Kind kind,
                                                         QWidget *parent) {
        const int documents = FilingPackage::fileNames(0, {}).filter(QStringLiteral(".pdf")).size();
        return DocumentSigning::askSignerFor(parent, documents, kind);
    };

    const auto filing = std::make_shared<JudicialFiling>(
        *m_dm, *m_reports, *review, [this] { return entityData(); }, signerSource,
        archiveFingerprint);
    // The filing holds the review by reference: the command keeps both alive.
    wireCommand("mnuContoGiudiziale",
                [this, filing, review] { CommandGuard::run(this, [&] { filing->run(this); }); });

    wireCommand("mnuNuovoRendiconto", [this] {
        if (!mnuRendicontoNuovoClick(*m_dm, this))
            return;
        m_state.openLastStatement = true;
        BuildIndex();
    });
    wireCommand("mnuRegistra", [this] {
        auto *statement = qobject_cast<TfrmRendiconto *>(m_embedded);
        if (statement && statement->Registra1Click())
            setRuleEnabled(m_registra, false);
    });
    wireCommand("mnuIvaTrattenuta", [this] { mnuIvaTrattenutaClick(*m_dm, this); });
    wireCommand("mnuBuoniAnnullati", [this] {
        Tfrmstorico history(m_dm->ttStorico, this);
        history.exec();
    });
    wireCommand("mnuRiapriRendiconto", [this] {
        if (!m_dm->ReopenStatement())
            return;
        if (auto *statement = qobject_cast<TfrmRendiconto *>(m_embedded)) {
            statement->hide();
            // The node must open again at a double click, now with the rules of an open
            // statement; as the open node it would be ignored.
            m_openNode = nullptr;
        }
        refreshGlance(); // the statement is open again: the summary shows its availability
    });
}
