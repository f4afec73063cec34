# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Fails when a file includes a header of its own layer's neighbour or of a
# layer above its own.  Lowest first; folders on one line are peers and
# include nothing of each other.  setup/ is a program of its own: it includes
# nothing of the others and they include nothing of it.
set(layers
  "core"                    # shared without Qt: the console interface, settings table, file kinds, view kinds
  "engine compiler"         # the interpreter (stopped by requestStop) and vrk, plain C++
  "explorer/model lsp"      # run recordings and decoded values; the language server
  "platform"                # what Qt does not give: settings store, boxes, threads, processes, what runs
  "resources"               # command numbers as keys of texts, prompts and keys; menus and bars as data
  "resources/icons"
  "console"                 # the text store, the one handle writers use, the window that paints it
  "editor workspace"        # the source editor and evaluation line; the workspace document CProject
  "workspace/tree workspace/dialogs workspace/tools"
  "runs"                    # compiler driver, interpreter thread, the Build menu's commands, run indicator
  "explorer"                # the run explorer dock
  "shell/cli"               # the command line, without Qt
  "shell")                  # CQelApp, CMainFrame with the actions, CChildFrame
set(separate setup)

set(folders)
set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE " " ";" members "${layer}")
  foreach(folder IN LISTS members)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
foreach(folder IN LISTS separate)
  set(rank_${folder} separate)
  list(APPEND folders ${folder})
endforeach()

# The folder `path` belongs to: the longest listed folder it lies in.
function(owning_folder path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations 0)
foreach(top IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp)
  foreach(file IN LISTS files)
    owning_folder(${file} from)
    if(NOT from STREQUAL top)
      continue()  # a subfolder's file, checked with its own folder
    endif()
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      owning_folder(${header} to)
      if(to STREQUAL "" OR to STREQUAL from)
        continue()
      endif()
      set(bad FALSE)
      if(rank_${from} STREQUAL "separate" OR rank_${to} STREQUAL "separate")
        set(bad TRUE)
      elseif(NOT rank_${to} LESS rank_${from})
        set(bad TRUE)
      endif()
      if(bad)
        message(SEND_ERROR "${file} (${from}) includes ${header} (${to}), which is not below it")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations EQUAL 0)
  message(STATUS "No include goes up or sideways between folders")
endif()
