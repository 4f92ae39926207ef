# Test fixture: a fresh minisign key pair (and a second, foreign one) and signatures of the
# installer under test, and of a broken installer: the first 4 KiB of the real one, whose headers
# pass the package check but which the system cannot start.
# cmake -DMINISIGN=... -DINSTALLER=... -DOUT=... -P sign_installer.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(key key other-key)
  execute_process(COMMAND "${MINISIGN}" -G -W -f -p "${OUT}/${key}.pub" -s "${OUT}/${key}.sec"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND "${MINISIGN}" -S -s "${OUT}/key.sec" -m "${INSTALLER}" -x "${OUT}/installer.minisig"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${MINISIGN}" -S -s "${OUT}/other-key.sec" -m "${INSTALLER}" -x "${OUT}/other-key.minisig"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND head -c 4096 "${INSTALLER}" OUTPUT_FILE "${OUT}/broken-installer.exe"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${MINISIGN}" -S -s "${OUT}/key.sec" -m "${OUT}/broken-installer.exe"
                -x "${OUT}/broken-installer.minisig" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
