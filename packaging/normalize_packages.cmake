# SPDX-License-Identifier: MIT
# Run by cpack after it has made the packages (CPACK_PACKAGE_FILES). Each
# is made again from its contents, owned by root, with the modes a umask of
# 022 gives, every time stamp SOURCE_DATE_EPOCH and its entries in name
# order: the same bytes whoever builds it, wherever and under what umask,
# and itself readable by all.
# The .deb also gets the Installed-Size that dpkg-gencontrol computes, one
# KiB for each directory, the top one included, and each file's size in
# KiB rounded up; CPack adds up the sizes that the build's file system
# reports for directories, which differ from one file system to another.
# It is Multi-Arch: foreign (CPack has no setting for it): three programs
# that serve a package of any architecture alike.
set(epoch $ENV{SOURCE_DATE_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND dpkg-deb -c ${package} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    set(kib 1)
    string(REPLACE "\n" ";" entries "${listing}")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^-[^ ]+ +[^ ]+ +([0-9]+) ")
        math(EXPR kib "${kib} + (${CMAKE_MATCH_1} + 1023) / 1024")
      elseif(entry MATCHES "^[a-z]")
        math(EXPR kib "${kib} + 1")
      endif()
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\nMulti-Arch: [^\n]*" "" control "${control}")
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\nMulti-Arch: foreign\n"
           control "${control}")
    # A cross compiler's libraries name the packages they stand for with
    # the architecture (libc6:arm64), which is the package's own, or by
    # the cross toolchain's copy of it (libgcc-s1-riscv64-cross): the plain
    # name is what a native build depends on.
    set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
    string(REGEX MATCH "\nDepends: [^\n]*" depends "${control}")
    if(depends)
      string(REGEX REPLACE "(:${arch}|-${arch}-cross)( \\(|,|$)" "\\2" plain "${depends}")
      string(REPLACE "${depends}" "${plain}" control "${control}")
    endif()
    # A cross compiler's C library has a shlibs file alone, which asks for
    # its own version (libc6 (>= 2.36)); the target's libc6 has a symbols
    # file, which asks for the version of each symbol's version node, so a
    # native build asks for the newest GLIBC_ node the programs use.
    if(CPACK_FILTERS_CROSS_READELF)
      set(newest 0)
      file(GLOB programs ${tree}/usr/bin/*)
      foreach(program IN LISTS programs)
        execute_process(COMMAND ${CPACK_FILTERS_CROSS_READELF} -V -W ${program}
                        OUTPUT_VARIABLE needs COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" nodes "${needs}")
        foreach(node IN LISTS nodes)
          string(REPLACE "Name: GLIBC_" "" version "${node}")
          if(version VERSION_GREATER newest)
            set(newest ${version})
          endif()
        endforeach()
      endforeach()
      if(newest VERSION_GREATER 0)
        string(REGEX REPLACE "(\nDepends: ([^\n]*, )?libc6) \\(>= [0-9.]+\\)" "\\1 (>= ${newest})"
               control "${control}")
      endif()
    endif()
    file(WRITE ${tree}/DEBIAN/control "${control}")
  elseif(package MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND tar -xzf ${package} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
  else()
    continue()
  endif()
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(package MATCHES "\\.deb$")
    # dpkg-deb takes the times from the tree (lowering any later than
    # SOURCE_DATE_EPOCH, never raising one).
    execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(GLOB top RELATIVE ${tree} ${tree}/*)
    execute_process(COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu
                            --mtime=@${epoch} -C ${tree} -cf - ${top}
                    COMMAND gzip -9n
                    OUTPUT_FILE ${package} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND chmod 0644 ${package} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
