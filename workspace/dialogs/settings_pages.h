// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pages of the Build Settings and Workspace Properties sheets.  Each page
// holds the values of the settings of the same names; the controls carry their
// resource numbers as object names.

#include "platform/property_sheet.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CBuildSettingsPage1 final : public CPropertyPage {
    Q_OBJECT
public:
    explicit CBuildSettingsPage1(QWidget* parent = nullptr);
    bool DoDataExchange(bool save) override;

    std::int32_t m_bSwapVrkToLcp = 0;
    std::int32_t m_bUseLastShownProgram = 0;

private:
    QCheckBox* m_pSwap;
    QCheckBox* m_pUseLast;
};

class CBuildSettingsPage2 final : public CPropertyPage {
    Q_OBJECT
public:
    explicit CBuildSettingsPage2(QWidget* parent = nullptr);
    bool DoDataExchange(bool save) override;

    std::int32_t m_bNoOptimizing = 0;
    std::int32_t m_bVerbose = 0;
    std::int32_t m_bSilent = 0;  // no control: written back as read
    std::int32_t m_bFCCode = 0;
    std::int32_t m_bNoWarnings = 0;
    QString m_strLibraryPath;

private:
    QCheckBox* m_pOptimize;
    QCheckBox* m_pVerbose;
    QCheckBox* m_pNoWarnings;
    QCheckBox* m_pFCCode;
    QLineEdit* m_pLibraryPath;
};

class CBuildSettingsPage3 final : public CPropertyPage {
    Q_OBJECT
public:
    explicit CBuildSettingsPage3(QWidget* parent = nullptr);
    bool DoDataExchange(bool save) override;

    std::int32_t m_bDebugPrint = 0;
    std::int32_t m_bOutputFile = 0;
    std::int32_t m_bApplicativeOrder = 0;
    std::int32_t m_bNormalOrder = 1;
    std::uint64_t m_nMaxSteps = 0;
    std::uint32_t m_nMaxObjects = 0;
    std::int32_t m_bRetranslationNone = 0;
    std::int32_t m_bRetranslationLow = 0;
    std::int32_t m_bRetranslationDeep = 1;
    std::int32_t m_bShowRenaming = 0;

private:
    // Shows or checks and takes an unsigned decimal number of at most `maximum`.
    bool exchangeNumber(bool save, QLineEdit* edit, std::uint64_t& value, std::uint64_t maximum);

    QRadioButton* m_pNormal;
    QRadioButton* m_pApplicative;
    QRadioButton* m_pNone;
    QRadioButton* m_pLow;
    QRadioButton* m_pDeep;
    QCheckBox* m_pDebugPrint;
    QCheckBox* m_pShowRenaming;
    QCheckBox* m_pOutputFile;
    QLineEdit* m_pMaxSteps;
    QLineEdit* m_pMaxObjects;
};

class CProjectOptionPage1 final : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProjectOptionPage1(QWidget* parent = nullptr);
    bool DoDataExchange(bool save) override;

    std::int32_t m_bAutoLoadProjectOnStartup = 0;
    std::int32_t m_bShowSplashScreen = 0;

private:
    QCheckBox* m_pAutoLoad;
    QCheckBox* m_pSplash;
};

class CProjectOptionPage2 final : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProjectOptionPage2(QWidget* parent = nullptr);
    bool DoDataExchange(bool) override { return true; }
};
