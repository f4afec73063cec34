#include "runs/memory_compile.h"

#include "compiler/compiler.h"
#include "runs/compiler_command.h"

#include <QDir>
#include <QFile>

namespace qel {

namespace {

vrk::Options optionsOf(const CompilerCommand& command, const std::string& sourcePath) {
    const vrk::CommandLine line = vrk::parseCommandLine(command.arguments);
    vrk::Options options = line.options;
    options.source = sourcePath;
    return options;
}

}  // namespace

vrk::Options compilerOptionsFromSettings(const std::string& sourcePath) {
    return optionsOf(makeCompilerCommand(executableFolder(), sourcePath), sourcePath);
}

vrk::Options compilerOptionsFrom(const std::string& sourcePath, const CompilerSettings& settings) {
    return optionsOf(makeCompilerCommand(executableFolder(), sourcePath, settings, ""), sourcePath);
}

std::vector<std::filesystem::path> compilerStandardDirs() { return vrk::standardLibraryDirs(); }

PrivateRunFolder::PrivateRunFolder() : m_dir(QDir::tempPath() + QStringLiteral("/qel-run-XXXXXX")) {}

std::string PrivateRunFolder::Write(const std::string& name, const std::string& compiled) {
    if (!m_dir.isValid())
        return {};
    const QString path = m_dir.filePath(QString::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    if (file.write(compiled.data(), qint64(compiled.size())) != qint64(compiled.size()))
        return {};
    return path.toStdString();
}

}  // namespace qel
