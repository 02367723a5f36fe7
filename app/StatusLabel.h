// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>
#include <QSize>
#include <QString>

// A label of one line of plain text for the status bar, whose text may change
// with every frame. Its size is the text's advance and the font's line height
// (plus the contents margins), measured with the font's metrics: a label whose
// text can be selected would lay out a document of its text several times over
// for each new text only to tell the status bar its size.
class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Without a selection or focus the line is drawn straight where the
    // document would put it (the same pixels), without laying out the document.
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QString measured_;  // the text of the size kept
    mutable QSize size_;
};
