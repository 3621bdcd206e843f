# Sourced by the setup scripts that build libraries from Debian 12's source packages
# (tools/windows/setup.sh, tools/handhelds/setup.sh): apt-get source needs the archive's source
# lists, and the stock Debian image lists binaries only.

# Succeeds when apt already lists some source packages.
debian_sources_listed() {
  grep -rqs '^[[:space:]]*\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/
}

# Lists Debian 12's source packages, with their security updates (as root; apt-get update after).
list_debian_sources() {
  cat > /etc/apt/sources.list.d/velmorine-bookworm-src.sources <<'SOURCES'
# Debian's source packages, for building the libraries of the Windows build and the handhelds'
# packages (tools/windows/setup.sh, tools/handhelds/setup.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
}
