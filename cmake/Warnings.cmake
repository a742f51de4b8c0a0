add_library(dormalux_warnings INTERFACE)
target_compile_options(dormalux_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
