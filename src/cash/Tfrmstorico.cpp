/*
 * Lists the rows of the history table given to the constructor in a DataGrid of voucher number,
 * amount formatted as money, and reason. Below the grid sit a GridExport button and an Esci button
 * that accepts the dialog.
 */
#include "cash/Tfrmstorico.h"

#include "data/Table.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"
#include "widgets/WindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmstorico::Tfrmstorico(Table &history, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmstorico"));
    setWindowTitle(QStringLiteral("STORICO"));
    auto *title = WindowParts::titleLabel(QStringLiteral("ELENCO BUONI ANNULLATI"), this);
    title->setObjectName(QStringLiteral("lblTitolo"));

    grdStorico = new DataGrid(&history, this);
    grdStorico->setObjectName(QStringLiteral("grdStorico"));
    grdStorico->addColumn(QStringLiteral("NBuono"), QStringLiteral("Buono n."));
    grdStorico->addColumn(QStringLiteral("Importo"), QStringLiteral("Importo"),
                          ColumnFormat::Money);
    grdStorico->addColumn(QStringLiteral("Descrizione"), QStringLiteral("Motivazione"),
                          ColumnFormat::Auto, 380);
    LayoutMemory::keepGrid(grdStorico);

    auto *esci = new QPushButton(QStringLiteral("Esci"), this);
    esci->setObjectName(QStringLiteral("btnEsci"));
    connect(esci, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(
        GridExport::addPushButton(this, grdStorico, QStringLiteral("Buoni annullati")));
    buttons->addStretch(1);
    buttons->addWidget(esci);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(title);
    layout->addWidget(grdStorico, 1);
    // The button row gets its own side margins because the outer layout has none at the sides,
    // which leaves the title and the grid flush with the window edges.
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(buttons);
    resize(640, 420);
}
