#pragma once

#include <QSpinBox>

// Minutes per course, 10..10000: anything may be typed; on leaving the box a
// number outside the range is pulled to the nearer limit and text that is not
// a whole number counts as 10.
class MinutesBox : public QSpinBox {
    Q_OBJECT
public:
    explicit MinutesBox(QWidget* parent = nullptr);

    // The value the current text stands for, whether or not the box was left.
    int minutes() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};
