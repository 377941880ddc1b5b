#pragma once
// The designer window of a test, with its boxes, file dialogs and element dialogs answered by the
// test: boxes are kept and answered with `answer`, the save dialog takes `saveAs` (cancelled while it
// is empty) and keeps what it proposed, the open dialog takes `openName`, element dialogs are
// cancelled.

#include "layouts/Reportdb.h"

#include "platform/vcl/Dialogs.h"

#include <QPrinterInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DesignerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            boxes << box.text;
            return answer;
        });
        vcl::FileDialogs::SetChooser(
            [this](const vcl::FileDialogRequest& request) -> std::optional<vcl::FileDialogAnswer> {
                proposals << request.fileName;
                if (saveAs.isEmpty()) return std::nullopt;
                return vcl::FileDialogAnswer{saveAs, 1};
            });
        qrd::TOpenDialog::SetChooser(
            [this](const vcl::FileDialogRequest&) -> std::optional<vcl::FileDialogAnswer> {
                if (openName.isEmpty()) return std::nullopt;
                return vcl::FileDialogAnswer{openName, 1};
            });
        qrd::TDesignDialog::SetShowHook([](qrd::TDesignDialog&) { return mrCancel; });
        form = std::make_unique<TRepFormDB>();
    }
    void TearDown() override
    {
        form.reset();
        vcl::MessageBoxes::SetAnswerer({});
        vcl::FileDialogs::SetChooser({});
        qrd::TOpenDialog::SetChooser({});
        qrd::TDesignDialog::SetShowHook({});
        qrd::DesignRoutines() = qrd::DefaultDesignRoutines();
        TRepFormDB::PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
    }

    QTemporaryDir dir;
    std::unique_ptr<TRepFormDB> form;
    QStringList boxes;
    QStringList proposals;
    int answer = mrOk;
    QString saveAs;
    QString openName;
};
