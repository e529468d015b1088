; FIND REPORT FILE: "find first" (AH=4Eh) on FILE (a name or a pattern),
; which makes DOSBox list the directory. The name found follows the
; report's first line.
%include "report.inc"
main:
        mov     ah, 1Ah             ; the search's record here, not over
        mov     dx, dta             ; the command tail
        int     21h
        mov     ah, 4Eh
        xor     cx, cx              ; normal files
        mov     dx, [file_name]
        int     21h
        call    result
        jc      report
        mov     si, dta + 1Eh       ; the name found, up to its 0
        mov     di, data
        mov     cx, 13
.copy:  lodsb
        or      al, al
        jz      .done
        stosb
        loop    .copy
.done:  sub     di, data
        mov     [data_len], di
        jmp     report

dta     times 43 db 0
