# bash completion for ombi(1): its options, the disk commands and their DEVICE (the
# host's disk nodes; `ombi disks` is not run, so nothing is sent to a disk).
_ombi() {
    local cur prev words cword
    _init_completion || return

    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        disks | unlock | lock | passwd)
            command=${words[i]}
            break
            ;;
        esac
    done

    if [[ -n $command ]]; then
        if [[ $cur == -* ]]; then
            local options="-h --help"
            [[ $command == passwd ]] && options+=" --clear-hint"
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        elif [[ $command != disks ]]; then
            mapfile -t COMPREPLY < <(compgen -G "${cur:-/dev/sd}*" | grep '^/dev/sd')
        fi
        return
    fi

    case $prev in
    --machine | --script | --screenshot-script)
        _filedir scn
        return
        ;;
    --screenshot)
        _filedir png
        return
        ;;
    --after)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--machine --host --hidden --script --real-time --ground --exe --list
            --screenshot --after --screenshot-script -h --help -V --version" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "disks unlock lock passwd" -- "$cur")
    fi
} && complete -F _ombi ombi
