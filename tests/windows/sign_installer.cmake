# Test fixture: a fresh minisign key pair (and a second, foreign one) and signatures of the
# installer under test. cmake -DMINISIGN=... -DINSTALLER=... -DOUT=... -P sign_installer.cmake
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
