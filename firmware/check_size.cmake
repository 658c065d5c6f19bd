# Prints the firmware's flash and RAM use and fails when it does not fit the board:
# flash = .text + .data (the initial values are stored in flash), RAM = .data + .bss + .noinit.
execute_process(COMMAND ${AVR_SIZE} -A ${ELF} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "avr-size failed on ${ELF}")
endif()
foreach(s text data bss noinit)
  set(${s} 0)
  if(sections MATCHES "\n\\.${s}[ \t]+([0-9]+)")
    set(${s} ${CMAKE_MATCH_1})
  endif()
endforeach()
math(EXPR flash "${text} + ${data}")
math(EXPR ram "${data} + ${bss} + ${noinit}")
message("Grivo.cpp.hex: flash ${flash} of ${FLASH_LIMIT} bytes, RAM ${ram} of ${RAM_LIMIT} bytes "
        "(.text ${text}, .data ${data}, .bss ${bss}, .noinit ${noinit})")
if(flash GREATER FLASH_LIMIT OR ram GREATER RAM_LIMIT)
  message(FATAL_ERROR "the firmware does not fit the ATmega328P beside its bootloader")
endif()
