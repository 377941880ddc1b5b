#pragma once
// The progress window of a long writing: what is being done, the total, the count, and a button
// that asks the writing to stop.

#include "platform/vcl/Forms.h"

class QLabel;
class QProgressBar;
class QPushButton;

// True once the cancel button of the progress window was pressed; false when a writing starts.
extern bool gCancelado;

class TFrmProgreso : public TForm
{
    Q_OBJECT
public:
    explicit TFrmProgreso(QWidget* owner = nullptr);
    ~TFrmProgreso() override;

    QLabel* LblMensaje = nullptr;
    QLabel* LblTotal = nullptr;
    QLabel* LblConteo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    // Shows the window. It keeps the other windows from input while it is up (the writing lets
    // events through so that its own button works, and nothing else may change the rows meanwhile).
    void PIniciar();
    void PActualizar(const QString& mensaje, int total, int conteo);
    void PTerminar();
    void BitBtnCancelClick();
};

extern TFrmProgreso* FrmProgreso;
