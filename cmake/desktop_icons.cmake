# The application icon in every size the desktop's icon theme looks up (hicolor, 16 to 512
# pixels), rendered from desktop/app.kavun.music.svg with rsvg-convert at build time into
# <build>/icons/hicolor/<size>x<size>/apps/app.kavun.music.png.
set(KAVUN_ICON_SVG ${CMAKE_SOURCE_DIR}/desktop/app.kavun.music.svg)
set(KAVUN_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(KAVUN_ICON_THEME_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)

find_program(KAVUN_RSVG_CONVERT rsvg-convert)
if(NOT KAVUN_RSVG_CONVERT)
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) is missing: no icon sizes, "
                  "and no install or package")
  return()
endif()

set(kavun_icon_files "")
foreach(size IN LISTS KAVUN_ICON_SIZES)
  set(folder ${KAVUN_ICON_THEME_DIR}/${size}x${size}/apps)
  set(png ${folder}/app.kavun.music.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${KAVUN_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${KAVUN_ICON_SVG}
    DEPENDS ${KAVUN_ICON_SVG}
    VERBATIM)
  list(APPEND kavun_icon_files ${png})
endforeach()
add_custom_target(kavun_icons ALL DEPENDS ${kavun_icon_files})
