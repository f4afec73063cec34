// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing time of term pictures: layout and painting of terms of thousands
// of nodes, as a tree and as a lambda diagram, and of a term far beyond the
// bound on what is drawn (its top is drawn, the rest elided).
//
// Run: QT_QPA_PLATFORM=offscreen bench_pictures; the time per iteration is
// one complete drawing of the widget (layout included).

#include "explorer/model/term_text.h"
#include "explorer/term_picture.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using qel::explorer::PictureKind;
using qel::explorer::TermPicture;

// The Church numeral n: 2n + 2 nodes.
std::string numeral(int n) {
    std::string body = "x";
    for (int i = 0; i < n; ++i)
        body = "(f " + body + ")";
    return "(~f.(~x." + body + "))";
}

// A balanced tree of applications over variables under three binders.
std::string balanced(int depth) {
    std::string leaves[] = {"a", "b", "c"};
    std::function<std::string(int, int&)> build = [&](int d, int& k) -> std::string {
        if (d == 0)
            return leaves[k++ % 3];
        std::string left = build(d - 1, k);
        return "(" + left + " " + build(d - 1, k) + ")";
    };
    int k = 0;
    return "(~a.(~b.(~c." + build(depth, k) + ")))";
}

void draw(benchmark::State& state, const std::string& text, PictureKind kind) {
    auto term = std::make_shared<qel::explorer::TermSnapshot>(*qel::explorer::parseTerm(text));
    TermPicture picture;
    picture.resize(1400, 900);
    picture.setKind(kind);
    QImage target(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        picture.setTerm(nullptr, {});
        picture.setTerm(term, {});
        picture.render(&target);
    }
    state.counters["nodes"] = static_cast<double>(term->fullSize);
    state.counters["drawn"] = picture.drawnNodes();
    state.counters["elided"] = static_cast<double>(picture.elidedNodes());
}

// The whole scene scaled into the window, so that every node is drawn (the
// widget draws only what its view shows).
void drawWhole(benchmark::State& state, const std::string& text, PictureKind kind) {
    auto term = std::make_shared<qel::explorer::TermSnapshot>(*qel::explorer::parseTerm(text));
    TermPicture picture;
    picture.setKind(kind);
    picture.setTerm(term, {});
    QImage target(1400, 900, QImage::Format_ARGB32_Premultiplied);
    const QSizeF scene = picture.sceneSize();
    const double scale = std::min(1400 / scene.width(), 900 / scene.height());
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        picture.paintScene(painter);
    }
    state.counters["nodes"] = static_cast<double>(term->fullSize);
    state.counters["drawn"] = picture.drawnNodes();
}

void BM_TreeBalanced4kWhole(benchmark::State& s) { drawWhole(s, balanced(11), PictureKind::Tree); }
void BM_DiagramBalanced4kWhole(benchmark::State& s) { drawWhole(s, balanced(11), PictureKind::Diagram); }
BENCHMARK(BM_TreeBalanced4kWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramBalanced4kWhole)->Unit(benchmark::kMillisecond);

void BM_TreeNumeral2000(benchmark::State& s) { draw(s, numeral(2000), PictureKind::Tree); }
void BM_DiagramNumeral2000(benchmark::State& s) { draw(s, numeral(2000), PictureKind::Diagram); }
void BM_TreeBalanced4k(benchmark::State& s) { draw(s, balanced(11), PictureKind::Tree); }
void BM_DiagramBalanced4k(benchmark::State& s) { draw(s, balanced(11), PictureKind::Diagram); }
void BM_TreeBalanced260kElided(benchmark::State& s) { draw(s, balanced(17), PictureKind::Tree); }
void BM_DiagramBalanced260kElided(benchmark::State& s) { draw(s, balanced(17), PictureKind::Diagram); }

BENCHMARK(BM_TreeNumeral2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramNumeral2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBalanced4k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramBalanced4k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBalanced260kElided)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramBalanced260kElided)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
