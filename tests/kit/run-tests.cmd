@echo off
rem run-tests.cmd [SAVER [OUTPUT]]: checks Dormalux.scr on this computer, the one beside this file
rem unless SAVER names another. What was seen goes to OUTPUT, the folder "output" beside this file
rem unless named: checks.txt (a line a check), system.txt, the screenshots as BMP files, and what
rem each test program printed. The last line counts every check that the kit must run, "Dormalux: N
rem passed, N failed", one that did not run as failed, and the exit code is 0 only when every check
rem passed. The checker runs every program with a token without the shutdown privilege, in a job
rem that ends them with it: a power request of theirs is refused.
setlocal
set "kit=%~dp0"
set "saver=%~f1"
if "%~1"=="" set "saver=%kit%Dormalux.scr"
set "output=%~f2"
if "%~2"=="" set "output=%kit%output"
rem A backslash before the closing quote would quote it.
if "%output:~-1%"=="\" set "output=%output:~0,-1%"
"%kit%checker.exe" begin "%output%" "%saver%"
if errorlevel 1 goto summary
rem The test programs read these files of the kit instead of those of the build they came from.
set "DORMALUX_SCR=%saver%"
set "DORMALUX_HOME_PAGE_FILE=%kit%tests\home-page.txt"
set "DORMALUX_LOGO_MBM=%kit%tests\logo.mbm"
rem From inside the folder: a wildcard in quotes finds nothing in Wine's cmd.
pushd "%kit%tests"
for %%p in (*.exe) do "%kit%checker.exe" unit "%output%" "%%~fp"
popd
"%kit%checker.exe" saver "%output%" "%saver%"
rem Not 0 when the pass was ended before its end: the summary counts that pass as failed.
set "saverpass=%errorlevel%"
:summary
"%kit%checker.exe" summary "%output%" "%kit%tests" %saverpass%
if errorlevel 1 exit /b 1
exit /b 0
