/*
 * Shows how far a long job has got and carries the user's wish to stop it. The job calls PIniciar,
 * then PActualizar as it advances, and PTerminar at the end. PActualizar processes pending events,
 * which lets a click on the button arrive while the job holds the main thread. The click just
 * raises gCancelado; the job has to read the flag and stop by itself.
 */
#include "catalogue/UBProgre.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

bool gCancelado = false;
TFrmProgreso* FrmProgreso = nullptr;

TFrmProgreso::TFrmProgreso(QWidget* owner) : TForm(owner)
{
    FrmProgreso = this;
    setObjectName(QStringLiteral("FrmProgreso"));
    setWindowTitle(QStringLiteral("NUVREL Report - Estado del Proceso"));
    setFixedSize(449, 131);
    auto* grid = new QGridLayout(this);
    LblMensaje = new QLabel(this);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblTotal = new QLabel(this);
    LblTotal->setObjectName(QStringLiteral("LblTotal"));
    LblConteo = new QLabel(this);
    LblConteo->setObjectName(QStringLiteral("LblConteo"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    BitBtnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    grid->addWidget(LblMensaje, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Total Registros :"), this), 1, 0);
    grid->addWidget(LblTotal, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Registros Procesados :"), this), 1, 2);
    grid->addWidget(LblConteo, 1, 3);
    grid->addWidget(ProgressBar1, 2, 0, 1, 3);
    grid->addWidget(BitBtnCancel, 2, 3);
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
}

TFrmProgreso::~TFrmProgreso()
{
    if (FrmProgreso == this) FrmProgreso = nullptr;
}

void TFrmProgreso::PIniciar()
{
    LblMensaje->clear();
    LblTotal->clear();
    LblConteo->clear();
    ProgressBar1->setValue(0);
    // Clears a cancel left from an earlier run, which could otherwise stop the new one at once.
    gCancelado = false;
    // Qt applies modality when a window is shown, so this comes before show().
    setWindowModality(Qt::ApplicationModal);
    Application->ProcessMessages();
    show();
}

void TFrmProgreso::PActualizar(const QString& mensaje, int total, int conteo)
{
    LblMensaje->setText(mensaje);
    LblTotal->setText(QString::number(total));
    LblConteo->setText(QString::number(conteo));
    // 64 bits, because conteo * 100 overflows an int above some 21.4 million rows. 50 of 200 gives
    // 25; a total of zero gives 0 instead of a division by zero.
    const qint64 avance = conteo != 0 && total > 0 ? qint64(conteo) * 100 / total : 0;
    // QProgressBar ignores values outside its range, so 250 of 200, which is 125, is capped at
    // 100.
    ProgressBar1->setValue(static_cast<int>(std::min<qint64>(avance, 100)));
    Application->ProcessMessages();
}

void TFrmProgreso::PTerminar()
{
    close();
}

void TFrmProgreso::BitBtnCancelClick()
{
    gCancelado = true;
}
