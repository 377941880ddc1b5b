-- The suite's tables that the report tool reads and writes, as the demo database holds them.
-- Names are unquoted (lower case); text columns are varchar so that values come back unpadded.
-- Every key and check carries its own name: the program shows constraint texts by name.

-- Security -------------------------------------------------------------------------------------

create table gn_usuar (
    cod_usua varchar(8)  not null,
    nom_usua varchar(40) not null,
    cod_gusu varchar(8),
    fec_expi timestamp,
    tip_usua varchar(1),
    est_usua varchar(1),
    constraint gn_usuar_pkey primary key (cod_usua)
);

-- Whether the suite's security is active and whether passwords travel encrypted; the program
-- reads the first row only, so the demo keeps one.
create table gn_psegu (
    num_segu smallint   not null default 1,
    act_segu varchar(1),
    enc_clav varchar(1),
    constraint gn_psegu_pkey primary key (num_segu)
);

-- No cod_usua here: the permission query selects cod_usua unqualified from gn_permi and gn_progr.
create table gn_progr (
    cod_prog varchar(8)  not null,
    nom_prog varchar(60) not null,
    par_prog varchar(60),
    nom_fisi varchar(60),
    prg_prop varchar(1),
    constraint gn_progr_pkey primary key (cod_prog)
);

create table gn_permi (
    cod_usua varchar(8) not null,
    cod_prog varchar(8) not null,
    per_modi varchar(1),
    per_adic varchar(1),
    per_cons varchar(1),
    per_borr varchar(1),
    per_repo varchar(1),
    constraint gn_permi_pkey primary key (cod_usua, cod_prog),
    constraint fk_permi_usuar foreign key (cod_usua) references gn_usuar (cod_usua),
    constraint fk_permi_progr foreign key (cod_prog) references gn_progr (cod_prog),
    constraint ck_permi_valores check (per_modi in ('S', 'N') and per_adic in ('S', 'N')
                                       and per_cons in ('S', 'N') and per_borr in ('S', 'N')
                                       and per_repo in ('S', 'N'))
);

-- Companies ------------------------------------------------------------------------------------

create table gn_empre (
    cod_empr integer     not null,
    nom_empr varchar(60) not null,
    nit_empr varchar(15),
    dir_empr varchar(60),
    constraint gn_empre_pkey primary key (cod_empr)
);

create table gn_uempr (
    cod_usua varchar(8) not null,
    cod_empr integer    not null,
    constraint gn_uempr_pkey primary key (cod_usua, cod_empr),
    constraint fk_uempr_usuar foreign key (cod_usua) references gn_usuar (cod_usua),
    constraint fk_uempr_empre foreign key (cod_empr) references gn_empre (cod_empr)
);

-- Report catalogue -----------------------------------------------------------------------------

-- acu_menu is the parent entry, 0 at the top (no row 0), so it carries no foreign key.
create table gn_rmenu (
    cod_menu integer     not null,
    tip_opci varchar(1)  not null,
    nom_menu varchar(40) not null,
    acu_menu integer     default 0,
    sql_dato text,
    nom_camp text,
    nom_codi text,
    pla_word varchar(40),
    pla_exce varchar(40),
    act_usua varchar(8),
    act_hora timestamp,
    act_esta varchar(1),
    constraint gn_rmenu_pkey primary key (cod_menu),
    constraint ck_rmenu_tipo check (tip_opci in ('M', 'C')),
    constraint ck_rmenu_estado check (act_esta in ('A', 'M'))
);

-- A user's catalogue: an entry is shown when a row names it in cod_menu or in acu_menu.
create table gn_pmrep (
    cod_usua varchar(8) not null,
    cod_menu integer    not null,
    acu_menu integer    not null default 0,
    constraint gn_pmrep_pkey primary key (cod_usua, cod_menu),
    constraint fk_pmrep_usuar foreign key (cod_usua) references gn_usuar (cod_usua),
    constraint fk_pmrep_rmenu foreign key (cod_menu) references gn_rmenu (cod_menu)
);

-- Data dictionary: folders and fields with the tables and joins each field needs.
create table gn_relac (
    cod_opci integer      not null,
    tip_opci varchar(1)   not null,
    nom_opci varchar(30)  not null,
    nom_tabl varchar(40),
    nom_camp varchar(40),
    nom_rela varchar(200),
    cod_ante integer,
    tip_rela varchar(1),
    nom_rel1 varchar(250),
    act_usua varchar(8),
    act_hora timestamp,
    act_esta varchar(1),
    constraint gn_relac_pkey primary key (cod_opci)
);

-- Employees and contracts ----------------------------------------------------------------------

create table bi_emple (
    cod_empr integer     not null,
    cod_empl integer     not null,
    nom_empl varchar(40) not null,
    ape_empl varchar(40) not null,
    tip_docu varchar(2),
    dto_expe varchar(2),
    pai_expe varchar(3),
    mpi_expe varchar(5),
    cod_inte varchar(15),
    nac_iona varchar(30),
    pai_extr varchar(3),
    sex_empl varchar(1),
    cla_lmil varchar(1),
    num_lmil varchar(15),
    dis_lmil varchar(3),
    pai_naci varchar(3),
    dto_naci varchar(2),
    mpi_naci varchar(5),
    fec_naci date,
    pai_resi varchar(3),
    dto_resi varchar(2),
    mpi_resi varchar(5),
    dir_resi varchar(60),
    bar_resi varchar(40),
    rut_resi varchar(10),
    tel_resi varchar(20),
    est_civi varchar(1),
    per_carg smallint,
    gra_educ varchar(2),
    tit_obte varchar(60),
    pro_titu varchar(40),
    mat_prof varchar(20),
    ano_serp smallint,
    mes_serp smallint,
    dia_serp smallint,
    vin_serp varchar(1),
    ano_spri smallint,
    mes_spri smallint,
    dia_spri smallint,
    vin_spri varchar(1),
    ano_trai smallint,
    mes_trai smallint,
    dia_trai smallint,
    vin_trai varchar(1),
    ult_enti varchar(60),
    pub_real varchar(1),
    tie_inha smallint,
    obs_inha text,
    obs_erva text,
    act_usua varchar(8),
    act_hora timestamp,
    act_esta varchar(1),
    box_mail varchar(60),
    eee_mail varchar(60),
    tel_trab varchar(20),
    tel_movi varchar(20),
    tel_faxi varchar(20),
    dir_part varchar(60),
    rel_empl varchar(20),
    rmt_imag varchar(120),
    for_acad varchar(40),
    ind_rest varchar(1),
    obs_rest text,
    fec_desr date,
    fec_hasr date,
    fec_reso date,
    num_reso varchar(20),
    pro_espe varchar(40),
    adi_usua varchar(8),
    constraint bi_emple_pkey primary key (cod_empr, cod_empl),
    constraint fk_emple_empre foreign key (cod_empr) references gn_empre (cod_empr),
    constraint ck_emple_sexo check (sex_empl in ('M', 'F')),
    constraint ck_emple_estado check (act_esta in ('A', 'M'))
);

create table nm_contr (
    cod_empr integer       not null,
    nro_cont integer       not null,
    cod_empl integer       not null,
    tip_cont varchar(2)    not null,
    tip_remu varchar(1),
    por_remu numeric(5, 2),
    man_turn varchar(1),
    rot_turn varchar(1),
    cod_turn varchar(4),
    cod_gtur varchar(4),
    tip_sala varchar(1),
    fec_cont date,
    fec_ingr date          not null,
    fec_venc date,
    tip_rete varchar(1),
    ind_sind varchar(1),
    cod_carg varchar(6),
    cod_esca varchar(4),
    cod_cenp varchar(6),
    cod_ccos varchar(8),
    for_pago varchar(1),
    mar_tarj varchar(1),
    ind_acti varchar(1)    not null,
    fec_nomb date,
    res_nomb varchar(20),
    fec_pose date,
    res_pose varchar(20),
    cod_mdej varchar(4),
    res_deja varchar(20),
    fec_deja date,
    cod_tnom varchar(4),
    cod_gpro varchar(4),
    tip_pens varchar(1),
    reg_cesa varchar(1),
    fec_cesa date,
    fec_vaca date,
    fec_anti date,
    sue_basi numeric(14, 2) not null,
    fec_suel date,
    sue_ante numeric(14, 2),
    con_fij1 varchar(6),
    fec_fij1 date,
    ant_fij1 numeric(14, 2),
    con_fij2 varchar(6),
    fec_fij2 date,
    ant_fij2 numeric(14, 2),
    con_fij3 varchar(6),
    fec_fij3 date,
    ant_fij3 numeric(14, 2),
    cod_arbo varchar(6),
    ide_arbo integer,
    cod_niv1 varchar(6),
    cod_niv2 varchar(6),
    cod_niv3 varchar(6),
    cod_niv4 varchar(6),
    cod_niv5 varchar(6),
    cod_niv6 varchar(6),
    cod_niv7 varchar(6),
    rmt_nive varchar(60),
    obs_erva text,
    act_usua varchar(8),
    act_hora timestamp,
    act_esta varchar(1),
    rmt_imag varchar(120),
    cod_area varchar(6),
    fol_cont varchar(10),
    com_flex varchar(1),
    val_comp numeric(14, 2),
    cod_frep varchar(4),
    fec_reso date,
    pen_tipo varchar(2),
    cod_pens varchar(6),
    pen_comp varchar(6),
    est_pens varchar(1),
    tip_coti varchar(2),
    constraint nm_contr_pkey primary key (cod_empr, nro_cont),
    constraint fk_contr_emple foreign key (cod_empr, cod_empl) references bi_emple (cod_empr, cod_empl),
    constraint ck_contr_activo check (ind_acti in ('S', 'N')),
    constraint ck_contr_fechas check (fec_venc is null or fec_venc >= fec_ingr),
    constraint ck_contr_sueldo check (sue_basi >= 0),
    constraint ck_contr_estado check (act_esta in ('A', 'M'))
);

create index ix_contr_emple on nm_contr (cod_empr, cod_empl);

-- Payroll concepts and their amounts per contract and month: the detail table of the reports
-- that are exported one row per employee or per contract.
create table nm_conce (
    cod_conc varchar(4)  not null,
    nom_conc varchar(40) not null,
    tip_conc varchar(1)  not null,
    constraint nm_conce_pkey primary key (cod_conc),
    constraint ck_conce_tipo check (tip_conc in ('D', 'C'))
);

create table nm_acumu (
    cod_empr integer        not null,
    nro_cont integer        not null,
    per_acum integer        not null,
    cod_conc varchar(4)     not null,
    val_acum numeric(14, 2) not null,
    constraint nm_acumu_pkey primary key (cod_empr, nro_cont, per_acum, cod_conc),
    constraint fk_acumu_contr foreign key (cod_empr, nro_cont) references nm_contr (cod_empr, nro_cont),
    constraint fk_acumu_conce foreign key (cod_conc) references nm_conce (cod_conc)
);

-- Notes and alerts -----------------------------------------------------------------------------

-- The suite's notes to a user for one window of a program (nom_form: the window's component name,
-- "FrmGnRepor"). A note is pending ('P') until its user marks it read ('L'). Each user reaches
-- only his own notes (row security, set with the grants).
create table gn_notas (
    cod_nota serial      not null,
    cod_usua varchar(8)  not null,
    nom_form varchar(40) not null,
    tex_nota text        not null,
    fec_nota timestamp   not null default current_timestamp,
    est_nota varchar(1)  not null default 'P',
    constraint gn_notas_pkey primary key (cod_nota),
    constraint fk_notas_usuar foreign key (cod_usua) references gn_usuar (cod_usua),
    constraint ck_notas_estado check (est_nota in ('P', 'L'))
);

create index ix_notas_usuario on gn_notas (cod_usua, nom_form, est_nota);
