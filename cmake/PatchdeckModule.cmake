# patchdeck_module_headers(<target> <folder>)
# Each library of src/ sees only its own folder and those of the libraries it links: its
# include root holds a link to its folder alone, so that "app/x.h" from src/nmos does not
# resolve and an include against the one-way order fails to build.
function(patchdeck_module_headers target folder)
    set(root "${PROJECT_BINARY_DIR}/module-include/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
