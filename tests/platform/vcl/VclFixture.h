/*
 * Supplies a guard for environment variables and a fixture that keeps message boxes from blocking
 * a test. A test sets the answer before it opens a box and reads the records afterwards, in the
 * order the boxes came up.
 */
#pragma once
// A fresh application object per test, with every message box answered and recorded.

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Sets an environment variable for its lifetime.
class ScopedEnv
{
public:
    // The old state is read in the initializer list, before the body overwrites it. Only the
    // pointer to the name is kept, so the name has to outlive the guard; a literal does.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was set but empty is put back as empty, not removed.
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

class VclTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app_ = std::make_unique<TApplication>();
        app_->SetTitle(QStringLiteral("Nuvrel - Generador de Reportes"));
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            return answer_;
        });
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture, so it has to be removed before the fixture
        // is destroyed.
        vcl::MessageBoxes::SetAnswerer({});
        app_.reset();
    }

    std::unique_ptr<TApplication> app_;
    std::vector<vcl::MessageRecord> shown_;
    int answer_ = mrOk;
};
