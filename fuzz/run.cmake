# One fuzz test: runs TARGET over the seed corpus CORPUS for SECONDS (at most RUNS inputs),
# with the libFuzzer FLAGS given.
# New inputs go to WORK, never into the corpus; a crash input is kept in WORK/artifacts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/found ${WORK}/artifacts)
execute_process(COMMAND ${TARGET} -max_total_time=${SECONDS} -runs=${RUNS} -timeout=20
                        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
                        ${FLAGS}
                        ${WORK}/found ${CORPUS}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB kept ${WORK}/artifacts/*)
  message(FATAL_ERROR "${TARGET} failed (${rc}); input kept: ${kept}")
endif()
