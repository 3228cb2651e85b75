# The images of the program's icon group 32512, smallest first: the Linux
# stand-in's resource table (tools/CMakeLists.txt) numbers them 1 to 6 in this
# order, as the Windows resources do with icons/icon.ico, which holds the same
# images in the same order.
get_filename_component(_orvelane_icons "${CMAKE_CURRENT_LIST_DIR}/../icons" ABSOLUTE)
set(ORVELANE_ICON_GROUP_IMAGES
    "${_orvelane_icons}/16x16.png" "${_orvelane_icons}/24x24.png" "${_orvelane_icons}/32x32.png"
    "${_orvelane_icons}/48x48.png" "${_orvelane_icons}/64x64.png" "${_orvelane_icons}/256x256.png")
