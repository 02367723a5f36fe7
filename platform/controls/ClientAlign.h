// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>

class QWidget;

enum TAlign { alNone, alClient };

// Keeps a widget filling its parent while its alignment is alClient: the
// widget takes the parent's client rectangle at once and again after every
// size change of the parent.
class TClientAlign : public QObject {
public:
    explicit TClientAlign(QWidget* widget);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowParent();

    QWidget* widget_;
    TAlign align_ = alNone;
};
