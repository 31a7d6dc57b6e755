# cmake -DSOURCE_DIR=... -DVERSION=... -P VersionAgreement.cmake: fails unless the version of
# the CMake project (VERSION) is the one the Debian changelog's latest entry gives the package,
# the one `captorix --version` prints, the metainfo's latest release and the man page's.
function(expect what file regex)
    file(READ "${SOURCE_DIR}/${file}" text)
    if(NOT text MATCHES "${regex}")
        message(SEND_ERROR "${file}: no ${what} found")
    elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
        message(SEND_ERROR "${file}: ${what} ${CMAKE_MATCH_1}, the project's is ${VERSION}")
    endif()
endfunction()

expect("package version" debian/changelog "^captorix \\(([^)]*)\\)")
expect("--version text" core/Identity.h "versionText = QStringLiteral\\(\" Ver\\. ([^\"]*)\"\\)")
expect("latest release" app/desktop/org.captorix.captorix.metainfo.xml
    "<release version=\"([^\"]*)\"")
expect("version in the title line" app/desktop/captorix.1.in "\\.TH [^\n]*\"CAPTORIX ([^\"]*)\"")
