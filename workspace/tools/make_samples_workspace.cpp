// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the workspace that lists the sample programs, libraries and texts of
// a folder, with paths relative to that folder, so that the workspace works
// wherever the samples are installed together with the library folders.
// With --check it only compares the workspace it would write with the
// existing file.
//
//   make_samples_workspace [--check] [--libraries DIR]... SAMPLES_FOLDER WORKSPACE_FILE
//
// Each program NAME.lcp becomes a group labelled NAME with NAME.lcp as input,
// NAME.vrk as translation and NAME.lco as output; groups stand in name order.
// The ".lcl" files of the samples folder and of each --libraries folder go
// under "Libraries", the ".txt" files of the samples folder under
// "Descriptions", the ".lct" test files of the samples folder and of its
// subfolders under "Tests".

#include "core/workspace_file.h"
#include "workspace/project_file.h"
#include "workspace/workspace_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

using qel::workspace::EntryRecord;
using qel::workspace::WorkspaceData;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

EntryRecord category(std::int32_t kind, const char* label) { return {kind, label, ""}; }
EntryRecord file(std::int32_t kind, const QString& name) { return {kind, utf8(name), utf8(name)}; }

const QDir::Filters kFiles = QDir::Files | QDir::Readable;

// Library files as paths relative to the samples folder.
QStringList libraryPaths(const QDir& samples, const QStringList& libraryFolders) {
    QStringList paths = samples.entryList({"*.lcl"}, kFiles, QDir::Name);
    for (const QString& folder : libraryFolders) {
        const QDir libraries(folder);
        for (const QString& name : libraries.entryList({"*.lcl"}, kFiles, QDir::Name))
            paths << samples.relativeFilePath(libraries.absoluteFilePath(name));
    }
    return paths;
}

// Test files as paths relative to the samples folder, those of the folder
// itself first, then each subfolder's in name order.
QStringList testPaths(const QDir& samples) {
    QStringList paths = samples.entryList({"*.lct"}, kFiles, QDir::Name);
    for (const QString& sub : samples.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(samples.filePath(sub));
        for (const QString& name : folder.entryList({"*.lct"}, kFiles, QDir::Name))
            paths << sub + QLatin1Char('/') + name;
    }
    return paths;
}

WorkspaceData samplesWorkspace(const QDir& folder, const QStringList& libraryFolders) {
    const QStringList programs = folder.entryList({"*.lcp"}, kFiles, QDir::Name);
    const QStringList texts = folder.entryList({"*.txt"}, kFiles, QDir::Name);

    WorkspaceData data;
    data.entries.push_back(category(EntryKind::Root, "Samples"));
    for (const QString& program : programs) {
        const QString base = program.left(program.indexOf(".lcp"));
        data.entries.push_back({EntryKind::Program, utf8(base), ""});
        data.entries.push_back(category(EntryKind::InputCategory, "Input"));
        data.entries.push_back(file(EntryKind::InputFile, program));
        data.entries.push_back(category(EntryKind::TranslationCategory, "Translation"));
        data.entries.push_back(file(EntryKind::TranslationFile, base + ".vrk"));
        data.entries.push_back(category(EntryKind::OutputCategory, "Output"));
        data.entries.push_back(file(EntryKind::RunOutputFile, base + ".lco"));
    }
    data.entries.push_back(category(EntryKind::LibraryCategory, "Libraries"));
    for (const QString& library : libraryPaths(folder, libraryFolders))
        data.entries.push_back({EntryKind::LibraryFile, utf8(QFileInfo(library).fileName()), utf8(library)});
    data.entries.push_back(category(EntryKind::DescriptionCategory, "Descriptions"));
    for (const QString& text : texts)
        data.entries.push_back(file(EntryKind::DescriptionFile, text));
    const QStringList tests = testPaths(folder);
    if (!tests.isEmpty()) {
        data.entries.push_back(category(EntryKind::TestCategory, "Tests"));
        for (const QString& test : tests)
            data.entries.push_back({EntryKind::TestFile, utf8(QFileInfo(test).fileName()), utf8(test)});
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool check = args.removeAll("--check") > 0;
    QStringList libraryFolders;
    for (qsizetype at; (at = args.indexOf("--libraries")) >= 0 && at + 1 < args.size();) {
        libraryFolders << args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: make_samples_workspace [--check] [--libraries DIR]... SAMPLES_FOLDER "
                     "WORKSPACE_FILE\n");
        return 2;
    }
    const QDir folder(args[0]);
    if (!folder.exists()) {
        std::fprintf(stderr, "%s: no such folder\n", qPrintable(args[0]));
        return 2;
    }
    const WorkspaceData workspace = samplesWorkspace(folder, libraryFolders);
    const std::string bytes = qel::workspace::writeWorkspace(workspace);
    if (check) {
        QString error;
        const auto existing = qel::workspace::readFileBytes(args[1], error);
        if (existing == bytes)
            return 0;
        std::fprintf(stderr, "%s does not list the samples of %s; rerun make_samples_workspace\n", qPrintable(args[1]),
                     qPrintable(args[0]));
        return 1;
    }
    QString error;
    if (!qel::workspace::replaceFile(args[1], bytes, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s: %zu entries\n", qPrintable(args[1]), workspace.entries.size());
    return 0;
}
