// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Views that record what the workspace document asks of them.

#include "workspace/project.h"

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace workspace_test {

class FakeEditor final : public ProjectEditorView {
public:
    bool LoadFile(const QString& path) override {
        calls << "LoadFile " + path;
        m_path = path;
        return true;
    }
    bool SaveFile() override {
        calls << "SaveFile";
        return saves;
    }
    // Closing may go on if the text was written or the user gave it up, so `dropsUnsaved` matters
    // only while `saves` is false.
    bool WriteBackBeforeClosing() override {
        calls << "WriteBackBeforeClosing";
        return saves || dropsUnsaved;
    }
    void CloseFile(const QString& path) override {
        calls << "CloseFile " + path;
        // Closing some other file leaves the open one in place.
        if (path == m_path)
            m_path.clear();
    }
    QString GetFilePath() const override { return m_path; }
    void SetStatusText(const QString& text) override { calls << "SetStatusText " + text; }
    void GotoLineColumn(int line, int column) override { calls << QStringLiteral("Goto %1,%2").arg(line).arg(column); }
    void ScanDefinitions() override { calls << "ScanDefinitions"; }
    bool FindDefinition(const QString& text) override {
        calls << "FindDefinition " + text;
        return true;
    }
    void ActivatePane() override { calls << "ActivatePane"; }

    QString m_path;
    QStringList calls;
    bool saves = true;  // false: the text cannot be written to its file
    bool dropsUnsaved = false;  // asked before closing, the user discards such a text
};

class FakeConsole final : public qel::RunConsole {
public:
    int consolePrintf(std::string_view text) override { return writeString(text); }
    int writeString(std::string_view text) override {
        written += text;
        return int(text.size());
    }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}
    void clear() override { written.clear(); }

    std::string written;
};

class FakeTree final : public ProjectTreeView {
public:
    bool FillTree() override {
        ++fills;
        return true;
    }
    // Keeps the handle with the names; an empty optional stays distinct from an empty list.
    bool SetDefinitionItems(const std::optional<QStringList>& names, TreeItemHandle item) override {
        definitions.push_back({names, item});
        return true;
    }
    CProjectFile* GetSelectedEntry() const override { return selected; }

    int fills = 0;
    CProjectFile* selected = nullptr;
    std::vector<std::pair<std::optional<QStringList>, TreeItemHandle>> definitions;
};

}  // namespace workspace_test
