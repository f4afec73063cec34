// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_sheets.h"

#include "platform/settings_store.h"

#include <QPushButton>

CBuildSettings::CBuildSettings(QWidget* parent) : CPropertySheet(QStringLiteral("Build Settings"), parent) {
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
}

CProjectOptionSheet::CProjectOptionSheet(QWidget* parent)
    : CPropertySheet(QStringLiteral("Workspace Properties"), parent) {
    AddPage(&m_page1);
    AddPage(&m_page2);
}

namespace qel {
namespace {

namespace s = settings;

QString readQString(const s::Key& key) { return QString::fromStdString(s::readText(key)); }

void readInto(CBuildSettings& sheet) {
    auto& p1 = sheet.m_page1;
    auto& p2 = sheet.m_page2;
    auto& p3 = sheet.m_page3;
    p2.m_bFCCode = s::read(s::FCCode);
    p2.m_bNoOptimizing = s::read(s::NoOptimizing);
    p2.m_bSilent = s::read(s::Silent);
    p2.m_bVerbose = s::read(s::Verbose);
    p2.m_bNoWarnings = s::read(s::NoWarnings);
    p2.m_strLibraryPath = readQString(s::LibraryPath);
    p1.m_bSwapVrkToLcp = s::read(s::SwapVrkToLcp);
    p1.m_bUseLastShownProgram = s::read(s::UseLastShownProgram);
    p3.m_bDebugPrint = s::read(s::DebugPrint);
    p3.m_nMaxSteps = s::readUnsigned64(s::MaxSteps);
    p3.m_nMaxObjects = std::uint32_t(s::read(s::MaxObjects));
    p3.m_bOutputFile = s::read(s::OutputFile);
    p3.m_bNormalOrder = s::read(s::NormalOrder);
    p3.m_bApplicativeOrder = s::read(s::ApplicativeOrder);
    p3.m_bRetranslationNone = s::read(s::RetranslationNone);
    p3.m_bRetranslationLow = s::read(s::RetranslationLow);
    p3.m_bRetranslationDeep = s::read(s::RetranslationDeep);
    p3.m_bShowRenaming = s::read(s::ShowRenaming);
}

void writeFrom(const CBuildSettings& sheet) {
    const auto& p1 = sheet.m_page1;
    const auto& p2 = sheet.m_page2;
    const auto& p3 = sheet.m_page3;
    s::write(s::FCCode, p2.m_bFCCode);
    s::write(s::NoOptimizing, p2.m_bNoOptimizing);
    s::write(s::Silent, p2.m_bSilent);
    s::write(s::Verbose, p2.m_bVerbose);
    s::write(s::NoWarnings, p2.m_bNoWarnings);
    s::writeText(s::LibraryPath, p2.m_strLibraryPath.toStdString());
    s::write(s::SwapVrkToLcp, p1.m_bSwapVrkToLcp);
    s::write(s::UseLastShownProgram, p1.m_bUseLastShownProgram);
    s::write(s::DebugPrint, p3.m_bDebugPrint);
    s::writeUnsigned64(s::MaxSteps, p3.m_nMaxSteps);
    s::write(s::MaxObjects, std::int32_t(p3.m_nMaxObjects));
    s::write(s::OutputFile, p3.m_bOutputFile);
    s::write(s::NormalOrder, p3.m_bNormalOrder);
    s::write(s::ApplicativeOrder, p3.m_bApplicativeOrder);
    s::write(s::RetranslationNone, p3.m_bRetranslationNone);
    s::write(s::RetranslationLow, p3.m_bRetranslationLow);
    s::write(s::RetranslationDeep, p3.m_bRetranslationDeep);
    s::write(s::ShowRenaming, p3.m_bShowRenaming);
}

}  // namespace

void runBuildSettings(QWidget* parent, const std::function<void()>& refreshStrategy) {
    CBuildSettings sheet(parent);
    readInto(sheet);
    const int code = sheet.DoModal();
    if (code == QDialog::Accepted || code == QDialog::Rejected)
        writeFrom(sheet);
    if (refreshStrategy)
        refreshStrategy();
}

void runProjectOptions(QWidget* parent) {
    CProjectOptionSheet sheet(parent);
    sheet.m_page1.m_bAutoLoadProjectOnStartup = s::read(s::AutoLoadProjectOnStartup);
    sheet.m_page1.m_bShowSplashScreen = s::read(s::ShowSplashScreen);
    const int code = sheet.DoModal();
    if (code == QDialog::Accepted || code == QDialog::Rejected) {
        s::write(s::AutoLoadProjectOnStartup, sheet.m_page1.m_bAutoLoadProjectOnStartup);
        s::write(s::ShowSplashScreen, sheet.m_page1.m_bShowSplashScreen);
    }
}

}  // namespace qel
