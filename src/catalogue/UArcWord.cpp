/*
 * Lets the user type or browse for the path of the Word executable and keeps it in textos.ini.
 * Each showing opens the ini file and fills the edit box from it; OK writes the box back, Cancel
 * closes without writing, and hiding the form releases the ini object. The browse and OK handlers
 * and FormShow run inside vcl::Guarded, because an exception must not leave a Qt slot or event
 * handler.
 */
#include "catalogue/UArcWord.h"

#include "platform/vcl/Config.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/IniFiles.h"

#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TFrmArchivoWord* FrmArchivoWord = nullptr;
// The header's extern declaration gives these constants external linkage; without it a const at
// namespace scope would be private to this source.
const QString kSeccionRuta = QStringLiteral("RUTA");
const QString kClaveWord = QStringLiteral("WINWORD");

QString FArchivoTextos()
{
    return vcl::ConfigFile(QStringLiteral("textos.ini"));
}

TFrmArchivoWord::TFrmArchivoWord(QWidget* owner) : TForm(owner)
{
    FrmArchivoWord = this;
    setObjectName(QStringLiteral("FrmArchivoWord"));
    setWindowTitle(QStringLiteral("Ruta de Acceso A WinWord"));
    setFixedSize(392, 116);
    EdtRuta = new QLineEdit(this);
    EdtRuta->setObjectName(QStringLiteral("EdtRuta"));
    SpdBtnBuscar = new QToolButton(this);
    SpdBtnBuscar->setObjectName(QStringLiteral("SpdBtnBuscar"));
    SpdBtnBuscar->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    OpenDialog1 = new vcl::TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->DefaultExt = QStringLiteral("exe");
    OpenDialog1->Filter = QStringLiteral("Archivos Ejecutables|*.exe|Todos los Archivos|*.*");

    auto* grid = new QGridLayout(this);
    grid->addWidget(EdtRuta, 0, 0, 1, 3);
    grid->addWidget(SpdBtnBuscar, 0, 3);
    grid->setColumnStretch(0, 1);
    grid->addWidget(BitBtnOk, 1, 1);
    grid->addWidget(BitBtnCancelar, 1, 2, 1, 2);
    // Turns a member handler into a slot that runs it inside vcl::Guarded. The member pointer is
    // captured by value because the slot outlives this constructor.
    const auto guardado = [this](void (TFrmArchivoWord::*manejador)()) {
        return [this, manejador] { vcl::Guarded([&] { (this->*manejador)(); }); };
    };
    connect(SpdBtnBuscar, &QToolButton::clicked, this, guardado(&TFrmArchivoWord::SpdBtnBuscarClick));
    connect(BitBtnOk, &QPushButton::clicked, this, guardado(&TFrmArchivoWord::BitBtnOkClick));
    connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TFrmArchivoWord::~TFrmArchivoWord()
{
    if (FrmArchivoWord == this) FrmArchivoWord = nullptr;
}

void TFrmArchivoWord::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    vcl::Guarded([this] { FormShow(); });
}

void TFrmArchivoWord::FormShow()
{
    const QString carpeta = vcl::ConfigFolder();
    // mkpath also succeeds when the folder already exists. On failure the throw comes before the
    // ini file is opened, so FTextos stays unset.
    if (!QDir().mkpath(carpeta))
        throw Exception(QStringLiteral("No se puede crear la carpeta ") + QDir::toNativeSeparators(carpeta));
    FTextos = std::make_unique<TIniFile>(FArchivoTextos());
    EdtRuta->setText(FTextos->ReadString(kSeccionRuta, kClaveWord, QStringLiteral("winword.exe")));
}

void TFrmArchivoWord::SpdBtnBuscarClick()
{
    if (OpenDialog1->Execute()) EdtRuta->setText(OpenDialog1->FileName);
}

void TFrmArchivoWord::BitBtnOkClick()
{
    // FormShow may have thrown before opening the file, so it is opened here when needed.
    if (!FTextos) FTextos = std::make_unique<TIniFile>(FArchivoTextos());
    // Written before the modal result is set, since hiding the form drops FTextos.
    FTextos->WriteString(kSeccionRuta, kClaveWord, EdtRuta->text());
    SetModalResult(mrOk);
}

void TFrmArchivoWord::FormClose()
{
    FTextos.reset();
}

void TFrmArchivoWord::hideEvent(QHideEvent* event)
{
    FormClose();
    TForm::hideEvent(event);
}
