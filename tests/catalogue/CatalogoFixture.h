#pragma once
// The main window shown against the demo database, with its catalogue tree, reports opened by a
// double click on their node and the query-by-example dialog filled in while it runs.

#include "InicioFixture.h"
#include "platform/report/QtPrinters.h"

#include "platform/db/Query.h"
#include "platform/suite/NvDBQbe.h"
#include "platform/suite/NvDBTree.h"
#include "support/ModalDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

class CatalogoTest : public InicioTest
{
public:
    // One line of the query-by-example dialog.
    struct Criterio {
        const char* campo;
        const char* comparacion;
        QString valor;
        QString hasta = {};
    };

protected:
    enum Pestana { kCampos = 0, kDatos = 1, kSql = 2 };

    void abrirVentana(const QStringList& argumentos = {"-C", "UANA", "Pana2024"})
    {
        ASSERT_EQ(start(argumentos), std::nullopt);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(window_->QryRmenu->Active());
    }

    int filaDelMenu(int codMenu) const
    {
        const db::TQuery* menu = window_->QryRmenu.get();
        const int columna = menu->FieldByName("cod_menu")->Index();
        for (int fila = 0; fila < menu->RecordCount(); ++fila)
            if (menu->ValueAt(fila, columna).toInt() == codMenu) return fila;
        return -1;
    }

    QString columnaDelMenu(int codMenu, const char* columna) const
    {
        const db::TQuery* menu = window_->QryRmenu.get();
        return menu->ValueAt(filaDelMenu(codMenu), menu->FieldByName(columna)->Index()).toString();
    }

    // Double-clicks the entry's node, as the user does.
    void dobleClic(int codMenu)
    {
        TNVDBTree* arbol = window_->NVDBTree2;
        window_->PageControl2->setCurrentWidget(arbol);
        const QModelIndex nodo = arbol->NodoDeFila(filaDelMenu(codMenu));
        ASSERT_TRUE(nodo.isValid()) << codMenu;
        arbol->scrollTo(nodo);
        dobleClicEn(arbol->viewport(), arbol->visualRect(nodo).center());
    }

    // Press, release, press, double click, release: what a user's double click sends to a view
    // (the second press comes with the double click, as the window system delivers it).
    static void dobleClicEn(QWidget* viewport, const QPoint& punto)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, punto);
        QTest::mousePress(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, punto);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, punto);
    }

    // Types the text key by key (accented letters too).
    static void escribir(QLineEdit* edit, const QString& texto)
    {
        for (const QChar c : texto)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Fills the dialog as a user does and presses "Aceptar" (then "Cancelar" when it stays open),
    // once it is up; the answer lasts until the next one or the end of the test.
    void alAbrirseElDialogo(const std::vector<Criterio>& criterios)
    {
        respuesta_.reset();
        respuesta_ = std::make_unique<ModalAnswer>(
            ModalAnswer::OfClass<TNVDBQbeDialogo>(),
            [criterios](QWidget* ventana) { llenar(*static_cast<TNVDBQbeDialogo*>(ventana), criterios); });
    }

    static void llenar(TNVDBQbeDialogo& dialogo, const std::vector<Criterio>& criterios)
    {
        for (const Criterio& c : criterios) {
            auto* comparacion = dialogo.findChild<QComboBox*>(QStringLiteral("Condicion_") + c.campo);
            ASSERT_NE(comparacion, nullptr) << c.campo;
            comparacion->setCurrentIndex(comparacion->findText(QString::fromUtf8(c.comparacion)));
            escribir(dialogo.findChild<QLineEdit*>(QStringLiteral("Valor_") + c.campo), c.valor);
            escribir(dialogo.findChild<QLineEdit*>(QStringLiteral("Hasta_") + c.campo), c.hasta);
        }
        QTest::mouseClick(dialogo.findChild<QPushButton*>("Aceptar"), Qt::LeftButton);
        if (dialogo.isVisible())
            QTest::mouseClick(dialogo.findChild<QPushButton*>("Cancelar"), Qt::LeftButton);
    }

    // Runs an action as a menu entry does, its failures going to the exception handler.
    static void ejecutar(QAction* accion)
    {
        vcl::Guarded([accion] { accion->trigger(); });
    }

    // One number from the database, as the cluster's administrator.
    static qlonglong contar(const QString& sql)
    {
        qlonglong n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("contar"));
            db.setHostName(qEnvironmentVariable("PGHOST"));
            db.setPort(qEnvironmentVariable("PGPORT").toInt());
            db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
            db.setUserName(qEnvironmentVariable("PGUSER"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next()) n = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("contar"));
        return n;
    }

    std::unique_ptr<ModalAnswer> respuesta_;
};
