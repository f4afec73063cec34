#pragma once
// Which of the other subsystems' windows this build has.  Each one is used
// when its library is part of the build and its header is present; otherwise
// the workspace window shows a plain stand-in for it.

#if defined(QEL_HAVE_QEL_WORKSPACE) && __has_include("workspace/project.h")
#define QEL_WITH_WORKSPACE 1
#else
#define QEL_WITH_WORKSPACE 0
#endif

#if defined(QEL_HAVE_QEL_CONSOLE) && __has_include("console/cio_view.h")
#define QEL_WITH_CONSOLE 1
#else
#define QEL_WITH_CONSOLE 0
#endif

#if defined(QEL_HAVE_QEL_EDITOR) && __has_include("editor/input_window.h") && __has_include("editor/editor_host.h")
#define QEL_WITH_EDITOR 1
#else
#define QEL_WITH_EDITOR 0
#endif

#if defined(QEL_HAVE_QEL_TREE) && __has_include("workspace/tree/project_view.h")
#define QEL_WITH_TREE 1
#else
#define QEL_WITH_TREE 0
#endif

#if defined(QEL_HAVE_QEL_ICONS) && __has_include("resources/icons/icons.h")
#define QEL_WITH_ICONS 1
#else
#define QEL_WITH_ICONS 0
#endif

#if defined(QEL_HAVE_QEL_BUILD) && __has_include("build/run_indicator_bar.h")
#define QEL_WITH_RUN_BAR 1
#else
#define QEL_WITH_RUN_BAR 0
#endif

#if defined(QEL_HAVE_QEL_DIALOGS) && __has_include("workspace/dialogs/settings_sheets.h")
#define QEL_WITH_DIALOGS 1
#else
#define QEL_WITH_DIALOGS 0
#endif

#if defined(QEL_HAVE_QEL_ENGINE) && __has_include("engine/build_stamp.h")
#define QEL_WITH_BUILD_STAMP 1
#else
#define QEL_WITH_BUILD_STAMP 0
#endif

#if defined(QEL_HAVE_QEL_BUILD) && QEL_WITH_WORKSPACE && __has_include("build/project_build.h")
#define QEL_WITH_BUILD_COMMANDS 1
#else
#define QEL_WITH_BUILD_COMMANDS 0
#endif
