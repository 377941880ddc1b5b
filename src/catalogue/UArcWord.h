#pragma once
// The Word path form: where the Word merge finds the word processor (textos.ini, [RUTA] WINWORD).

#include "platform/vcl/Forms.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;
class TIniFile;

namespace vcl
{
class TOpenDialog;
}

class TFrmArchivoWord : public TForm
{
    Q_OBJECT
public:
    explicit TFrmArchivoWord(QWidget* owner = nullptr);
    ~TFrmArchivoWord() override;

    QLineEdit* EdtRuta = nullptr;
    QToolButton* SpdBtnBuscar = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;

    void FormShow();
    void SpdBtnBuscarClick();
    void BitBtnOkClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The settings file, held from the showing to the closing.
    std::unique_ptr<TIniFile> FTextos;
};

extern TFrmArchivoWord* FrmArchivoWord;

// textos.ini of the configuration folder, and the key of the word processor's path.
QString FArchivoTextos();
extern const QString kSeccionRuta;
extern const QString kClaveWord;
