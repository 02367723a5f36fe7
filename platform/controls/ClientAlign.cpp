// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/ClientAlign.h"

#include <QEvent>
#include <QWidget>

TClientAlign::TClientAlign(QWidget* widget) : QObject(widget), widget_(widget) {}

void TClientAlign::SetAlign(TAlign align)
{
    // The filter sits on the parent, because its resizes are what must be followed. Without a
    // parent nothing is installed, but the alignment is still stored.
    if (QWidget* parent = widget_->parentWidget()) {
        if (align == alClient)
            parent->installEventFilter(this);
        else
            parent->removeEventFilter(this);
    }
    align_ = align;
    FollowParent();
}

void TClientAlign::FollowParent()
{
    if (align_ == alClient && widget_->parentWidget() != nullptr)
        widget_->setGeometry(widget_->parentWidget()->rect());
}

bool TClientAlign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_->parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    // The event is passed on and never swallowed, so the parent still handles its own resize.
    return QObject::eventFilter(watched, event);
}
