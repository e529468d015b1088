; OPEN REPORT FILE: "open file" (AH=3Dh, for reading) on FILE; when it
; opens, its first bytes (up to 64) follow the report's first line.
%include "report.inc"
main:
        mov     ax, 3D00h
        mov     dx, [file_name]
        int     21h
        call    result
        jc      report
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 64
        mov     dx, data
        int     21h
        jc      .close
        mov     [data_len], ax
.close: mov     ah, 3Eh
        int     21h
        jmp     report
