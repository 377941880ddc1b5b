/*
 * Declares a widget that keeps its buttons in an array indexed by TNavigateBtn and refreshes their
 * enabled state from the data source it is bound to.
 */
#pragma once
// The suite's data-set navigator: one button per data-set operation.

#include "platform/db/DBControls.h"

#include <QToolButton>
#include <QWidget>

#include <array>

class TNNavegador : public QWidget
{
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
    // Must equal the number of TNavigateBtn values, as it sizes buttons_ and bounds the loop that
    // fills it.
    static constexpr int kButtons = 9;

    explicit TNNavegador(QWidget* parent = nullptr);

    db::TDataSource* DataSource() const { return source_; }
    void SetDataSource(db::TDataSource* source);

    bool IsVisible(TNavigateBtn button) const;
    void SetVisibleButton(TNavigateBtn button, bool visible);
    QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }
    void BtnClick(TNavigateBtn button);

    int Tag = 0;

private:
    void updateButtons();
    db::TDataSource* source_ = nullptr;
    std::array<QToolButton*, kButtons> buttons_{};
};
