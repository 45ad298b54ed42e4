# The Debian package: cpack -G DEB in a configured build folder (scripts/package.sh does it all).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ecoboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ecoboard developers")
set(CPACK_PACKAGE_CONTACT "ecoboard@example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lap-counting scoreboard for model boat races")
set(CPACK_PACKAGE_DESCRIPTION
    "The operator presses F1 to F12 as boats 1 to 12 cross the line; the program counts and times
every lap, ranks the racers, runs the race clock, ends the race when the class's time is up and
writes the race protocol (Windows-1251 text).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ecoboard developers <ecoboard@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/ecoboard")
# The libraries it links come from dpkg-shlibdeps; what it loads or draws with at run time does
# not show in the executable: the X11 platform plugin, the board's fonts and the voice's data
# (the synthesiser's Russian dictionary, read when the voice is switched on), and Qt's Russian
# texts for its own dialogs and buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core, espeak-ng-data, qt6-translations-l10n")
# "Протокол" opens the file through xdg-open; the tones and the voice play through the
# desktop's sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
include(CPack)
