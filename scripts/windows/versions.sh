# The Debian source packages the Windows build compiles, and Qt's configure options; a change
# to any of them rebuilds Qt (build/windows/qt/stamp records what it was built from).
qt_upstream=5.15.15
qtbase_version=5.15.15+dfsg-6+deb13u1
qtwebsockets_version=5.15.15-2
simdjson_upstream=3.0.1
simdjson_version=3.0.1-1
qt_versions="qtbase $qtbase_version qtwebsockets $qtwebsockets_version"
source_versions="$qt_versions simdjson $simdjson_version"
# Debian's qtbase source leaves out src/3rdparty/wintab, hence no tablet events.
qt_configure_options="-release -opensource -confirm-license -xplatform win32-g++ -nomake examples
-nomake tests -no-opengl -schannel -no-openssl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-freetype
-qt-harfbuzz -qt-pcre -no-feature-sql -no-feature-tabletevent"
