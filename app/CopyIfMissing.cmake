# cmake -DSRC=<file> -DDST=<file> -P CopyIfMissing.cmake: copies SRC to DST
# unless DST exists.
if(NOT EXISTS "${DST}")
    file(COPY_FILE "${SRC}" "${DST}")
endif()
