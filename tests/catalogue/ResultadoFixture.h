#pragma once
// The main window signed in as the demo user ANA, with the file dialogs' requests kept and answered
// with a file of the test's own folder, and the result query opened on a statement with its captions.

#include "InicioFixture.h"

#include "platform/db/Query.h"
#include "platform/vcl/FileDialogs.h"

#include <QTemporaryDir>

#include <optional>
#include <vector>

class ResultadoTest : public InicioTest
{
protected:
    void SetUp() override
    {
        InicioTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(start({"-C", "UANA", "Pana2024"}), std::nullopt) << texts().join(" | ").toStdString();
        shown_.clear();
        vcl::FileDialogs::SetChooser([this](const vcl::FileDialogRequest& request) {
            requests_.push_back(request);
            return respuesta_;
        });
    }

    void TearDown() override
    {
        vcl::FileDialogs::SetChooser({});
        InicioTest::TearDown();
    }

    db::TQuery& resultado() { return *window_->Query1; }

    void abrir(const QStringList& sql, const QStringList& titulos)
    {
        resultado().Close();
        resultado().SQL() = sql;
        resultado().Open();
        for (int i = 0; i < resultado().FieldCount() && i < titulos.size(); ++i)
            resultado().Fields(i)->SetDisplayLabel(titulos[i]);
    }

    void elegir(const QString& nombre) { respuesta_ = vcl::FileDialogAnswer{dir_.filePath(nombre), 1}; }

    QTemporaryDir dir_;
    std::vector<vcl::FileDialogRequest> requests_;
    std::optional<vcl::FileDialogAnswer> respuesta_;
};
