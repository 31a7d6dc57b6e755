# Sourced by tools/check-format and tools/check-includes. project_sources prints the C++ files
# (*.cpp, *.h) under the current folder, one a line, relative to it: in a git checkout the
# files git tracks or would add (build folders are ignored there), elsewhere every such file
# outside build*/ folders.
project_sources() {
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        local file
        git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u |
            while IFS= read -r file; do
                [ -f "$file" ] && printf '%s\n' "$file"
            done
    else
        find . \( -name 'build' -o -name 'build-*' -o -name '.git' \) -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort
    fi
}
