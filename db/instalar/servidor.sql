-- The server side of an installation, run once by the database's administrator with psql in the
-- suite's database (its tables already there):
--   psql -d nuvrel -v interna=nvsegu \
--        -v clave_interna="$(nvclave interna 'POSTGRESQL ANSI' CLAVE)" -f servidor.sql
-- interna is USUARIO and CLAVE the CLAVE of interna.ini; nvclave prints the form in which the
-- program sends that password for the alias's driver name. It makes:
--   nuvrel_usuario   the group of the suite's users: reads the suite tables the program shows
--   nuvrel_catalogo  the catalogue maintainers' group: inserts and changes gn_rmenu
--   the internal account of the sign-in connection, which reads gn_usuar and gn_psegu and
--   nothing else.
-- Passwords are stored as scram-sha-256. Run again, it sets the same grants and password.
\set ON_ERROR_STOP on
set password_encryption = 'scram-sha-256';

select format('create role %I nologin', grupo)
  from unnest(array['nuvrel_usuario', 'nuvrel_catalogo']) grupo
 where not exists (select from pg_roles where rolname = grupo)
\gexec
alter role nuvrel_usuario nologin;
alter role nuvrel_catalogo nologin;

select format('create role %I', :'interna')
 where not exists (select from pg_roles where rolname = :'interna')
\gexec
select format('alter role %I login nosuperuser nocreatedb nocreaterole noreplication nobypassrls '
              'inherit connection limit -1 valid until %L password %L', :'interna', 'infinity', :'clave_interna')
\gexec

revoke all on database :"DBNAME" from public;
grant connect on database :"DBNAME" to nuvrel_usuario, :"interna";
revoke all on schema public from public;
grant usage on schema public to nuvrel_usuario, :"interna";

-- What the program reads as the signed-in user, through the user's own role.
grant select on gn_usuar, gn_progr, gn_permi, gn_empre, gn_uempr, gn_rmenu, gn_pmrep, gn_relac,
                bi_emple, nm_contr, nm_conce, nm_acumu to nuvrel_usuario;
grant insert, update on gn_rmenu to nuvrel_catalogo;
-- Each user reads his own notes and marks them read.
grant select, update (est_nota) on gn_notas to nuvrel_usuario;
alter table gn_notas enable row level security;
drop policy if exists gn_notas_propias on gn_notas;
create policy gn_notas_propias on gn_notas to nuvrel_usuario using (cod_usua = current_user);

-- The sign-in looks the user up and reads the security settings; nothing else.
grant select on gn_usuar, gn_psegu to :"interna";
