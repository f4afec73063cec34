# SPDX-License-Identifier: GPL-3.0-or-later
# Moves the rendered PNGs (STAGE/SIZExSIZE/qelwright.png) into the icon
# theme's layout under OUT: SIZExSIZE/apps/APP_ID.png, and the same picture
# as the workspace file type's icon in SIZExSIZE/mimetypes.
foreach(size IN LISTS SIZES)
  set(from "${STAGE}/${size}x${size}/qelwright.png")
  set(to "${OUT}/${size}x${size}")
  file(MAKE_DIRECTORY "${to}/apps" "${to}/mimetypes")
  file(COPY_FILE "${from}" "${to}/apps/${APP_ID}.png")
  file(COPY_FILE "${from}" "${to}/mimetypes/application-x-qelwright-workspace.png")
endforeach()
