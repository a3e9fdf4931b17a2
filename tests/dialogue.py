"""The interactive program's own strings, as the dialogue writes them, for the tests that
assemble expected output from them."""

STAR = "\n" + "*" * 79
BLANK = "\n*" + " " * 77 + "*"
PRESS = "\n*                    PRESSIONE QUALQUER TECLA PARA INICIAR                    *"
MENU_PROMPT = "\n\n   Opcao: "
MENU = (STAR
        + "\n*                                    Tavorin                                  *"
        + STAR + "\n\n\n\n\n"
        + "\n                                   MENU                                    \n\n"
        + "\n\n\n   0 Sair\n"
        + "\n   1 Ler arquivo de Observacao RINEX\n"
        + "\n   2 Mostra dados Observacao RINEX\n"
        + "\n   3 Ler arquivo de Navegacao RINEX\n"
        + "\n   4 Mostra dados Navegacao RINEX\n"
        + "\n   5 Processamento\n"
        + MENU_PROMPT)
OBS_NAME_PROMPT = "\n\n\tENTRADA - Nome do arquivo de observacao: "
COUNT_PROMPT = "\tENTRADA - Numero de Epocas ( Maximo = 30) : "
NAV_NAME_PROMPT = "\n\n\tENTRADA - Nome do arquivo de navegacao: "
NAV_PROMPTS = "\n\n\n          Lendo arquivo RINEX NAVEGACAO... \n\n" + NAV_NAME_PROMPT
SAVE_QUESTION = "\n\n(0) Nao\t(1) Sim:  "
SAVE_PROMPT = "\n Salvar Como (Nome.txt): "
NO_FILE = "\nArquivo Inexistente!"
OPEN_FAILURE = "******* FALHA AO ABRIR !! ********* "
