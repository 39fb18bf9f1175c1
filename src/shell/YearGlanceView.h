#pragma once

#include <QWidget>

class QBarSet;
class QChart;
class QChartView;
class QGridLayout;
class QLabel;
class QValueAxis;
struct YearGlance;

// The open year at a glance, shown by the empty work area: the year's main figures, its
// vouchers month by month and the suppliers it spent most with. It only shows what the data
// module computed (TDm::ComputeYearGlance).
class YearGlanceView : public QWidget
{
    Q_OBJECT
public:
    explicit YearGlanceView(QWidget *parent = nullptr);

    void setGlance(const YearGlance &glance);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *createFigures();
    QWidget *createChart();
    QWidget *createSuppliers();
    // A figure: its caption, its value in large type and a note under it.
    QLabel *addFigure(QGridLayout *grid, int column, const char *name, const QString &caption);
    QLabel *noteOf(QLabel *value) const;

    QLabel *m_title = nullptr;
    QLabel *m_anticipazione = nullptr;
    QLabel *m_impegni = nullptr;
    QLabel *m_pagamenti = nullptr;
    QLabel *m_giacenti = nullptr;
    QLabel *m_disponibilita = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_chartView = nullptr;
    QValueAxis *m_amounts = nullptr;
    QBarSet *m_committed = nullptr;
    QBarSet *m_paid = nullptr;
    QGridLayout *m_suppliers = nullptr;
    QLabel *m_noSuppliers = nullptr;
    QString m_barTip; // the bar under the mouse, as its tool tip reads
};
