# data/assets.cmake: turns the picture, toolbar, icon and sound sources of the book into the
# resource files the front ends embed. Included by the top-level CMakeLists.txt.
#
# Variables set here (at configure time, from data/quenmoor/pictures.txt and sounds.txt as bookc
# reads them: see "the book's tables" below):
#
#   QM_ASSET_DIR      directory of every generated asset (${CMAKE_BINARY_DIR}/assets)
#   QM_BITMAP_IDS     every bitmap resource id, in this order: the picture table's resource ids
#                     in picture number order (picture 0 is 1100), then the toolbar 1107-1115
#   QM_BITMAP_FILES   the BMP file of each id of QM_BITMAP_IDS, same order
#                     (${QM_ASSET_DIR}/bitmaps/<id>.bmp, 24-bit BI_RGB, 40-byte header)
#   QM_PICTURE_IDS    the picture table's resource ids only, in picture number order
#   QM_TOOLBAR_IDS    the toolbar bitmap ids only (1107-1115)
#   QM_SOUND_NAMES    the sound names in table order (sound number 0 first)
#   QM_SOUND_FILES    the WAVE file of each name, same order (${QM_ASSET_DIR}/sounds/<NAME>.wav,
#                     PCM, 22050 Hz, mono, 16-bit)
#   QM_ICON_ID        the icon group resource id (420)
#   QM_ICON_FILE      ${QM_ASSET_DIR}/quenmoor.ico (16, 32 and 48 pixels)
#   QM_ICON_PNG       ${QM_ASSET_DIR}/quenmoor-48.png (the window icon of the Qt reader)
#   QM_FONT_LIGHT     OpenSans-Light.ttf (weight 300) of the system, found with find_file
#   QM_FONT_BOLD      OpenSans-Bold.ttf (weight 700)
#   QM_FONT_LICENSE   data/fonts/LICENSE-OpenSans.txt, to ship beside the embedded fonts
#
# Targets:
#   quenmoor_assets   makes every file above (part of `all`); a front end whose resource file
#                     lists these files adds `add_dependencies(<target> quenmoor_assets)`
#   quenmoor_pictures, quenmoor_sounds   its two halves (bitmaps and icon; sounds), which
#                     scripts/build makes as steps of their own
#   contact_sheet     ${QM_ASSET_DIR}/contact-sheet.png: all pictures and toolbar bitmaps with
#                     their numbers, for looking at the art (not part of `all`)
#
# Tools: rsvg-convert (librsvg2-bin), ImageMagick 6 (`convert`, `montage`), sox, and the
# fonts-open-sans package. `convert` is looked up in /usr/bin first because some machines put
# an unrelated `convert` earlier in PATH.
#
# A picture row whose SVG does not exist (or whose file field is empty) gets a generated
# placeholder, a framed rectangle showing its number, so the build always works. Adding an SVG
# re-runs the configure step by itself (the pictures directory is globbed with
# CONFIGURE_DEPENDS). Every output depends on its own source and on a small parameter file
# that is rewritten only when that row changes, so editing one row rebuilds one file.

set(QM_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(QM_ICON_ID 420)
set(QM_TOOLBAR_IDS 1107 1108 1109 1110 1111 1112 1113 1114 1115)
set(QM_TOOLBAR_WIDTH 40)
set(QM_TOOLBAR_HEIGHT 22)
set(QM_ICON_SIZES 16,32,48)
set(QM_ICON_MASTER_SIZE 256)
set(QM_ICON_WINDOW_SIZE 48)
set(QM_SOUND_RATE 22050)
set(QM_SOUND_CHANNELS 1)
set(QM_SOUND_BITS 16)
# Used for a sound row whose recipe field is still empty: a short soft beep.
set(QM_SOUND_FALLBACK_RECIPE synth 0.3 sine 660 gain -12 fade q 0.01 0.3 0.1)

set(_qm_data_dir ${CMAKE_CURRENT_LIST_DIR})
set(_qm_book_dir ${_qm_data_dir}/quenmoor)
set(_qm_picture_table ${_qm_book_dir}/pictures.txt)
set(_qm_sound_table ${_qm_book_dir}/sounds.txt)
set(_qm_bitmap_dir ${QM_ASSET_DIR}/bitmaps)
set(_qm_png_dir ${QM_ASSET_DIR}/png)
set(_qm_param_dir ${QM_ASSET_DIR}/params)
set(_qm_sound_dir ${QM_ASSET_DIR}/sounds)

# ---- tools and fonts -------------------------------------------------------------------------

find_program(QM_RSVG_CONVERT rsvg-convert)
find_program(QM_IM_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QM_IM_CONVERT convert)
find_program(QM_IM_MONTAGE montage PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QM_IM_MONTAGE montage)
find_program(QM_SOX sox)
# The fonts are files of the build machine, also when cross-compiling (a cross toolchain file
# confines find_file to its sysroot unless told otherwise).
find_file(QM_FONT_LIGHT OpenSans-Light.ttf PATHS /usr/share/fonts/truetype/open-sans
          PATH_SUFFIXES fonts/truetype/open-sans NO_CMAKE_FIND_ROOT_PATH)
find_file(QM_FONT_BOLD OpenSans-Bold.ttf PATHS /usr/share/fonts/truetype/open-sans
          PATH_SUFFIXES fonts/truetype/open-sans NO_CMAKE_FIND_ROOT_PATH)
set(QM_FONT_LICENSE ${_qm_data_dir}/fonts/LICENSE-OpenSans.txt)

foreach(_qm_tool QM_RSVG_CONVERT QM_IM_CONVERT QM_IM_MONTAGE QM_SOX QM_FONT_LIGHT QM_FONT_BOLD)
  if(NOT ${_qm_tool})
    message(FATAL_ERROR "assets: ${_qm_tool} not found; install the packages "
                        "librsvg2-bin imagemagick sox fonts-open-sans")
  endif()
endforeach()

# ---- helpers ---------------------------------------------------------------------------------

# Writes CONTENT to PATH only when it differs, so that outputs depending on PATH are rebuilt only
# when their parameters really changed.
function(qm_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} _old)
    if(_old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# Adds the rule SVG -> PNG (W x H) -> 24-bit BMP. PARAMS is the parameter file of this output.
function(qm_add_bitmap id svg width height params)
  set(_png ${_qm_png_dir}/${id}.png)
  set(_bmp ${_qm_bitmap_dir}/${id}.bmp)
  add_custom_command(
    OUTPUT ${_bmp}
    COMMAND ${QM_RSVG_CONVERT} -w ${width} -h ${height} -o ${_png} ${svg}
    COMMAND ${QM_IM_CONVERT} ${_png} -background white -alpha remove -alpha off
            -type truecolor BMP3:${_bmp}
    DEPENDS ${svg} ${params}
    COMMENT "Bitmap ${id} (${width} x ${height})"
    VERBATIM)
endfunction()

# ---- pictures and sounds of the book ---------------------------------------------------------

file(MAKE_DIRECTORY ${_qm_bitmap_dir} ${_qm_png_dir} ${_qm_param_dir} ${_qm_sound_dir}
     ${QM_ASSET_DIR}/placeholders)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_qm_picture_table} ${_qm_sound_table} ${CMAKE_CURRENT_LIST_FILE})
# Makes the build re-run the configure step when an SVG appears or disappears.
file(GLOB _qm_existing_svgs CONFIGURE_DEPENDS ${_qm_book_dir}/pictures/*.svg)

# Called by the asset list for each row of pictures.txt, in picture number order.
function(qm_book_picture number id width height file)
  set(_qm_svg ${_qm_book_dir}/${file})
  if("${file}" STREQUAL "" OR NOT EXISTS ${_qm_svg})
    # No drawing yet: a framed rectangle with the picture number keeps the build going.
    set(_qm_svg ${QM_ASSET_DIR}/placeholders/p${number}.svg)
    math(EXPR _qm_fw "${width} - 2")
    math(EXPR _qm_fh "${height} - 2")
    math(EXPR _qm_cx "${width} / 2")
    math(EXPR _qm_cy "${height} / 2")
    math(EXPR _qm_pt "${height} / 4")
    string(CONCAT _qm_placeholder
      "<svg xmlns='http://www.w3.org/2000/svg' width='${width}' height='${height}'>\n"
      "<rect x='1' y='1' width='${_qm_fw}' height='${_qm_fh}' fill='#f4f1ea' stroke='#7a7468' "
      "stroke-width='2'/>\n"
      "<text x='${_qm_cx}' y='${_qm_cy}' font-family='Open Sans' font-size='${_qm_pt}' "
      "fill='#7a7468' text-anchor='middle' dominant-baseline='central'>${number}</text>\n"
      "</svg>\n")
    qm_write_if_changed(${_qm_svg} "${_qm_placeholder}")
  endif()
  set(_qm_params ${_qm_param_dir}/${id}.txt)
  qm_write_if_changed(${_qm_params} "${width} ${height} ${_qm_svg}\n")
  qm_add_bitmap(${id} ${_qm_svg} ${width} ${height} ${_qm_params})
  set(QM_PICTURE_IDS ${QM_PICTURE_IDS} ${id} PARENT_SCOPE)
  set(_qm_picture_numbers ${_qm_picture_numbers} ${number} PARENT_SCOPE)
endfunction()

# Called by the asset list for each row of sounds.txt, in sound number order.
function(qm_book_sound number name recipe)
  if("${recipe}" STREQUAL "")
    message(STATUS "assets: sound ${name} has no recipe yet; using a beep")
    set(_qm_args ${QM_SOUND_FALLBACK_RECIPE})
  else()
    separate_arguments(_qm_args UNIX_COMMAND "${recipe}")
  endif()
  set(_qm_wav ${_qm_sound_dir}/${name}.wav)
  set(_qm_params ${_qm_param_dir}/sound-${name}.txt)
  qm_write_if_changed(${_qm_params} "${_qm_args}\n")
  # -R (a fixed random seed) makes noise and dither come out the same on every build.
  add_custom_command(
    OUTPUT ${_qm_wav}
    COMMAND ${QM_SOX} -R -n -r ${QM_SOUND_RATE} -c ${QM_SOUND_CHANNELS} -b ${QM_SOUND_BITS}
            ${_qm_wav} ${_qm_args}
    DEPENDS ${_qm_params}
    COMMENT "Sound ${name}"
    VERBATIM)
  set(QM_SOUND_NAMES ${QM_SOUND_NAMES} ${name} PARENT_SCOPE)
  set(QM_SOUND_FILES ${QM_SOUND_FILES} ${_qm_wav} PARENT_SCOPE)
endfunction()

# The program that writes the asset list: the given bookc (`bookc assets`, a cross build's host
# bookc), or else bookc's table loader compiled on its own here, since this build's bookc does
# not exist before the build. It is compiled again only when its sources change.
function(qm_asset_lister out)
  if(QM_BOOKC AND EXISTS "${QM_BOOKC}")
    set(${out} ${QM_BOOKC} assets PARENT_SCOPE)
    return()
  endif()
  set(_qm_root ${_qm_data_dir}/..)
  set(_qm_sources "")
  foreach(_qm_name book_source cp1252 diagnostic asset_list configure/asset_lists_main)
    list(APPEND _qm_sources ${_qm_root}/tools/bookc/${_qm_name}.cpp)
  endforeach()
  # The one Windows-1252 codec the loader converts the sources with.
  list(APPEND _qm_sources ${_qm_root}/platform/cp1252_codec.cpp)
  file(GLOB _qm_headers ${_qm_root}/tools/bookc/*.h ${_qm_root}/book/*.h ${_qm_root}/platform/*.h)
  set(_qm_digests "")
  foreach(_qm_file IN LISTS _qm_sources _qm_headers)
    file(SHA256 ${_qm_file} _qm_digest)
    string(APPEND _qm_digests "${_qm_digest}\n")
  endforeach()
  set(_qm_tool ${QM_ASSET_DIR}/lister/asset_lists${CMAKE_EXECUTABLE_SUFFIX})
  set(_qm_stamp ${QM_ASSET_DIR}/lister/sources.sha256)
  set(_qm_built "")
  if(EXISTS ${_qm_tool} AND EXISTS ${_qm_stamp})
    file(READ ${_qm_stamp} _qm_built)
  endif()
  if(NOT _qm_built STREQUAL _qm_digests)
    file(MAKE_DIRECTORY ${QM_ASSET_DIR}/lister)
    try_compile(_qm_ok ${QM_ASSET_DIR}/lister/build
      SOURCES ${_qm_sources}
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${_qm_root}"
      CXX_STANDARD 20
      CXX_STANDARD_REQUIRED ON
      OUTPUT_VARIABLE _qm_log
      COPY_FILE ${_qm_tool})
    if(NOT _qm_ok)
      message(FATAL_ERROR "assets: the asset lister did not compile:\n${_qm_log}")
    endif()
    file(WRITE ${_qm_stamp} "${_qm_digests}")
  endif()
  set(${out} ${_qm_tool} PARENT_SCOPE)
endfunction()

# ---- the book's tables -----------------------------------------------------------------------

set(QM_PICTURE_IDS "")
set(_qm_picture_numbers "")
set(QM_SOUND_NAMES "")
set(QM_SOUND_FILES "")
set(_qm_asset_list ${QM_ASSET_DIR}/book-assets.cmake)
qm_asset_lister(_qm_lister)
execute_process(COMMAND ${_qm_lister} ${_qm_book_dir} ${_qm_asset_list}
                RESULT_VARIABLE _qm_status)
if(NOT _qm_status EQUAL 0)
  message(FATAL_ERROR "assets: the asset list of ${_qm_book_dir} could not be written")
endif()
include(${_qm_asset_list})

# ---- toolbar ---------------------------------------------------------------------------------

set(_qm_toolbar_params ${_qm_param_dir}/toolbar.txt)
qm_write_if_changed(${_qm_toolbar_params} "${QM_TOOLBAR_WIDTH} ${QM_TOOLBAR_HEIGHT}\n")
foreach(_qm_id IN LISTS QM_TOOLBAR_IDS)
  qm_add_bitmap(${_qm_id} ${_qm_data_dir}/toolbar/${_qm_id}.svg ${QM_TOOLBAR_WIDTH}
                ${QM_TOOLBAR_HEIGHT} ${_qm_toolbar_params})
endforeach()

set(QM_BITMAP_IDS ${QM_PICTURE_IDS} ${QM_TOOLBAR_IDS})
set(QM_BITMAP_FILES "")
foreach(_qm_id IN LISTS QM_BITMAP_IDS)
  list(APPEND QM_BITMAP_FILES ${_qm_bitmap_dir}/${_qm_id}.bmp)
endforeach()

# ---- icon ------------------------------------------------------------------------------------

set(QM_ICON_FILE ${QM_ASSET_DIR}/quenmoor.ico)
set(QM_ICON_PNG ${QM_ASSET_DIR}/quenmoor-${QM_ICON_WINDOW_SIZE}.png)
set(_qm_icon_svg ${_qm_data_dir}/icon/quenmoor.svg)
set(_qm_icon_master ${_qm_png_dir}/icon-${QM_ICON_MASTER_SIZE}.png)
add_custom_command(
  OUTPUT ${QM_ICON_FILE} ${QM_ICON_PNG}
  COMMAND ${QM_RSVG_CONVERT} -w ${QM_ICON_MASTER_SIZE} -h ${QM_ICON_MASTER_SIZE}
          -o ${_qm_icon_master} ${_qm_icon_svg}
  COMMAND ${QM_IM_CONVERT} ${_qm_icon_master} -define icon:auto-resize=${QM_ICON_SIZES}
          ${QM_ICON_FILE}
  COMMAND ${QM_RSVG_CONVERT} -w ${QM_ICON_WINDOW_SIZE} -h ${QM_ICON_WINDOW_SIZE}
          -o ${QM_ICON_PNG} ${_qm_icon_svg}
  DEPENDS ${_qm_icon_svg}
  COMMENT "Program icon"
  VERBATIM)

# ---- targets ---------------------------------------------------------------------------------

add_custom_target(quenmoor_pictures DEPENDS ${QM_BITMAP_FILES} ${QM_ICON_FILE} ${QM_ICON_PNG})
add_custom_target(quenmoor_sounds DEPENDS ${QM_SOUND_FILES})
add_custom_target(quenmoor_assets ALL)
add_dependencies(quenmoor_assets quenmoor_pictures quenmoor_sounds)

# The sheet labels each tile with its file name: "p<number>_<id>" for pictures, "<id>" for toolbar
# bitmaps. The names come from symbolic links made here, because a separate -label option per
# tile makes montage many times slower.
set(QM_CONTACT_SHEET ${QM_ASSET_DIR}/contact-sheet.png)
set(_qm_contact_dir ${QM_ASSET_DIR}/contact)
file(REMOVE_RECURSE ${_qm_contact_dir})
file(MAKE_DIRECTORY ${_qm_contact_dir})
set(_qm_contact_tiles "")
foreach(_qm_number _qm_id IN ZIP_LISTS _qm_picture_numbers QM_PICTURE_IDS)
  set(_qm_tile ${_qm_contact_dir}/p${_qm_number}_${_qm_id}.bmp)
  file(CREATE_LINK ${_qm_bitmap_dir}/${_qm_id}.bmp ${_qm_tile} SYMBOLIC)
  list(APPEND _qm_contact_tiles ${_qm_tile})
endforeach()
foreach(_qm_id IN LISTS QM_TOOLBAR_IDS)
  set(_qm_tile ${_qm_contact_dir}/${_qm_id}.bmp)
  file(CREATE_LINK ${_qm_bitmap_dir}/${_qm_id}.bmp ${_qm_tile} SYMBOLIC)
  list(APPEND _qm_contact_tiles ${_qm_tile})
endforeach()
add_custom_command(
  OUTPUT ${QM_CONTACT_SHEET}
  COMMAND ${QM_IM_MONTAGE} -font ${QM_FONT_BOLD} -pointsize 11 -background white
          -bordercolor "#7a7468" -border 1 -label "%t" -geometry "210x150>+6+6" -tile 8x
          ${_qm_contact_tiles} ${QM_CONTACT_SHEET}
  DEPENDS ${QM_BITMAP_FILES}
  COMMENT "Contact sheet of all pictures"
  VERBATIM)
add_custom_target(contact_sheet DEPENDS ${QM_CONTACT_SHEET})
