#pragma once
// The suite's code-list controls and notes button.

#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <QToolButton>

// A drop-down list whose items are names, with the code of each item at the same index in Codigos.
// Callers keep both lists themselves.
class TNvCmbCodigo : public QComboBox
{
    Q_OBJECT
public:
    explicit TNvCmbCodigo(QWidget* parent = nullptr);
    QStringList Codigos;
    // The code of the selected item; empty when nothing is selected.
    QString CodigoActual() const;
    void Clear();
};

// A list box with the code of each item at the same index in Codigos.
class TNvListCodigo : public QListWidget
{
    Q_OBJECT
public:
    explicit TNvListCodigo(QWidget* parent = nullptr);
    QStringList Codigos;
    void Clear();
};

// The notes button: a flat button whose picture tells whether the user has notes.
class TNNotas : public QToolButton
{
    Q_OBJECT
public:
    explicit TNNotas(QWidget* parent = nullptr);
    QString TituloForma;
    QString Forma;
    QString Usuario;
    void SetGlyph(const QIcon& glyph);
};
