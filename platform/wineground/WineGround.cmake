# The Win32 half of the Wine ground (`ombi --script FILE --ground wine`), built with the
# Windows build: the stand-in setup library and ASPI manager that Ombi.exe loads under Wine
# instead of Wine's own, and the driver program that carries out a scenario's input lines.
# They land beside Ombi.exe in the build folder.
set(wineground ${CMAKE_SOURCE_DIR}/platform/wineground)
add_library(ombi_ground_link STATIC ${wineground}/GroundLink.cpp)
target_compile_definitions(ombi_ground_link PUBLIC WINVER=0x0501 _WIN32_WINNT=0x0501 NOMINMAX)
target_link_libraries(ombi_ground_link PUBLIC ws2_32)

set(ombi_ground_static -static -static-libgcc -static-libstdc++ -s)
add_library(ground_setupapi SHARED ${wineground}/SetupApiStandIn.cpp ${wineground}/ProgramHooks.cpp
            ${wineground}/ImportPatch.cpp ${wineground}/setupapi.def)
target_link_libraries(ground_setupapi PRIVATE ombi_ground_link)
target_link_options(ground_setupapi PRIVATE ${ombi_ground_static})
set_target_properties(ground_setupapi PROPERTIES OUTPUT_NAME setupapi PREFIX "" SUFFIX ".dll"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wineground)

add_library(ground_wnaspi32 SHARED ${wineground}/AspiStandIn.cpp)
target_include_directories(ground_wnaspi32 PRIVATE ${ombi_ground_root})
target_link_libraries(ground_wnaspi32 PRIVATE ombi_ground_link)
target_link_options(ground_wnaspi32 PRIVATE ${ombi_ground_static})
set_target_properties(ground_wnaspi32 PROPERTIES OUTPUT_NAME wnaspi32 PREFIX "" SUFFIX ".dll"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wineground)

add_executable(OmbiGround WIN32 ${wineground}/GroundDriver.cpp)
target_include_directories(OmbiGround PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(OmbiGround PRIVATE ombi_ground_link)
target_link_options(OmbiGround PRIVATE ${ombi_ground_static})
set_target_properties(OmbiGround PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wineground)
