// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Term size and reductions per pass over a run: bars for the reductions of
// each pass, a line for the size of the term after it.  A click picks a pass.

#include <QWidget>
#include <cstdint>
#include <vector>

namespace qel::explorer {

struct PassPoint {
    std::int64_t termSize = 0;
    std::int64_t reductions = 0;  // in this pass
};

class PassChart final : public QWidget {
    Q_OBJECT
public:
    explicit PassChart(QWidget* parent = nullptr);
    void setPasses(std::vector<PassPoint> passes);
    void setSelected(int pass);  // 0-based; -1 none

signals:
    void passClicked(int pass);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF plotArea() const;
    int passAt(double x) const;

    std::vector<PassPoint> m_passes;
    int m_selected = -1;
};

}  // namespace qel::explorer
