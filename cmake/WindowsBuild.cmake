# The same program for real Windows: app/, ui/, disk/ and res/ with our class library
# platform/mfc, over the MinGW-w64 SDK instead of our platform/win32. Included by the top
# CMakeLists.txt when the toolchain targets Windows (cmake/toolchain-i686-w64-mingw32.cmake).
enable_language(RC)

# The product includes "platform/win32/...": here that folder is built from the Windows
# ground's headers (platform/winsdk), which include the SDK's, and the headers of
# platform/win32 that hold only what is ours and no SDK header declares.
set(ombi_ground_root ${CMAKE_BINARY_DIR}/layer-include/ombi_win32)
set(ombi_ground ${ombi_ground_root}/platform/win32)
file(REMOVE_RECURSE ${ombi_ground_root})
file(MAKE_DIRECTORY ${ombi_ground})
file(GLOB ombi_ground_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/winsdk/*.h)
foreach(name cfgmgrfn.h sptd.h wnaspi32.h)
    list(APPEND ombi_ground_headers ${CMAKE_SOURCE_DIR}/platform/win32/${name})
endforeach()
foreach(header ${ombi_ground_headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${ombi_ground}/${name} SYMBOLIC)
endforeach()
# The parts of Windows that our headers keep apart come together in the SDK's <windows.h>.
foreach(name windef.h winhandles.h winuser.h wingdi.h codepage.h)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/winsdk/windows.h ${ombi_ground}/${name} SYMBOLIC)
endforeach()
add_library(ombi_win32 INTERFACE)
target_include_directories(ombi_win32 INTERFACE ${ombi_ground_root})
# Windows 2000 and its shell (version 5: the 488-byte notification-area record the program
# fills) are the oldest the program is built for.
target_compile_definitions(ombi_win32 INTERFACE
    WINVER=0x0500 _WIN32_WINNT=0x0500 _WIN32_IE=0x0500 NOMINMAX WIN32_LEAN_AND_MEAN)
# SetupAPI is imported; the configuration-manager calls and the ASPI library are looked up
# at run time.
target_link_libraries(ombi_win32 INTERFACE setupapi)

# Our class library: the same sources, except those that reach into our platform's
# internals; their Windows variants sit in platform/mfc/windows/.
ombi_layer_include_root(ombi_mfc platform/mfc mfc_root)
file(GLOB mfc_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/mfc/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/mfc/windows/*.cpp)
list(FILTER mfc_srcs EXCLUDE REGEX "/platform/mfc/(AfxDriver|CStringLoad)\\.cpp$")
add_library(ombi_mfc STATIC ${mfc_srcs})
target_include_directories(ombi_mfc PUBLIC ${mfc_root})
target_link_libraries(ombi_mfc PUBLIC ombi_win32)

ombi_layer(ombi_disk disk)
ombi_layer_links(ombi_disk ombi_mfc)
ombi_layer_include_root(ombi_res res res_root)
add_library(ombi_res INTERFACE)
target_include_directories(ombi_res INTERFACE ${res_root})
ombi_layer(ombi_ui ui)
ombi_layer_links(ombi_ui ombi_disk ombi_res)
ombi_layer(ombi_app app)
ombi_layer_links(ombi_app ombi_ui)

# The resources as Windows keeps them: res/ombi.rc compiled by windres, and the
# executable's own (manifest, version) from res/windows/.
configure_file(${CMAKE_SOURCE_DIR}/res/windows/version.h.in ${CMAKE_BINARY_DIR}/generated/ombi_version.h)
configure_file(${CMAKE_SOURCE_DIR}/res/windows/ombi.manifest.in ${CMAKE_BINARY_DIR}/generated/ombi.manifest
               @ONLY)
add_executable(Ombi WIN32 ${CMAKE_SOURCE_DIR}/platform/winsdk/WinMain.cpp
               ${CMAKE_SOURCE_DIR}/res/ombi.rc ${CMAKE_SOURCE_DIR}/res/windows/executable.rc)
target_include_directories(Ombi PRIVATE ${CMAKE_SOURCE_DIR}/res ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/windows/executable.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/ombi.manifest;${CMAKE_BINARY_DIR}/generated/ombi_version.h")
file(GLOB ombi_bitmaps CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/bitmaps/*/*.bmp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/ombi.rc PROPERTIES
    OBJECT_DEPENDS "${ombi_bitmaps};${CMAKE_SOURCE_DIR}/res/ombi.ico;${CMAKE_SOURCE_DIR}/res/resource.h")
target_link_libraries(Ombi PRIVATE ombi_app)
# Nothing beyond the DLLs every Windows has: the C++ and GCC run-times are linked in.
target_link_options(Ombi PRIVATE -static -static-libgcc -static-libstdc++ -s)
set_target_properties(Ombi PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The release for Windows users: ombi-<version>-windows.zip with Ombi.exe and a README in
# Windows' line ends, in a folder named after the version.
set(zip_root ${CMAKE_BINARY_DIR}/zip)
set(zip_folder ombi-${PROJECT_VERSION})
set(zip_file ${CMAKE_BINARY_DIR}/ombi-${PROJECT_VERSION}-windows.zip)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${zip_root}/${zip_folder}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Ombi> ${zip_root}/${zip_folder}/Ombi.exe
    COMMAND ${CMAKE_COMMAND} -E remove -f ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_folder}/Ombi.exe
            ${zip_folder}/README.txt
    WORKING_DIRECTORY ${zip_root}
    DEPENDS Ombi ${zip_root}/${zip_folder}/README.txt
    COMMENT "Packing ombi-${PROJECT_VERSION}-windows.zip"
    VERBATIM)
add_custom_target(ombi_windows_zip ALL DEPENDS ${zip_file})

include(${CMAKE_SOURCE_DIR}/platform/wineground/WineGround.cmake)
