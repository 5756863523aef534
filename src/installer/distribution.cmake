# Lays out the distribution folder that StratovueSetup installs from:
#   OUT/StratovueSetup
#   OUT/data/        the programs, their icon, the settings files and the plant picture
#   OUT/data/ENG|ITA Welcome.txt, License.txt and the handbook HelpVue5/ with its Images/
# Run by the target "distribution": cmake -DBIN=... -DART=... -DINSTALLER=... -DRESOURCES=...
#   -DOUT=... -P distribution.cmake
foreach(var BIN ART INSTALLER RESOURCES OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "distribution.cmake: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
set(DATA ${OUT}/data)
file(MAKE_DIRECTORY ${DATA})
file(COPY ${BIN}/StratovueSetup DESTINATION ${OUT})
file(COPY ${BIN}/Stratovue ${BIN}/UnInstall_Stratovue ${ART}/Stratovue.png
          ${INSTALLER}/files/Stratovue.ini ${INSTALLER}/files/port.ini
          ${RESOURCES}/Connection.ini
     DESTINATION ${DATA})
# The program reads "Plant.bmp" whatever its case; the setup installs it as "plant.bmp".
file(COPY_FILE ${BIN}/Plant.bmp ${DATA}/plant.bmp)

foreach(lang ENG ITA)
    set(dir ${DATA}/${lang})
    file(COPY ${INSTALLER}/files/${lang}/ DESTINATION ${dir})
    file(COPY ${INSTALLER}/help/css_style.css ${INSTALLER}/help/${lang}/
         DESTINATION ${dir}/HelpVue5)
    file(COPY ${ART}/Images DESTINATION ${dir}/HelpVue5)
endforeach()
# The English licence and handbook are the program's own.
file(COPY_FILE ${RESOURCES}/License.txt ${DATA}/ENG/License.txt)
file(COPY_FILE ${RESOURCES}/Handbook.html ${DATA}/ENG/HelpVue5/Main.htm)
message(STATUS "Distribution folder: ${OUT}")
